#include "engine/audio/helper/SoundOnly.h"

#include <gst/gst.h>

void LeaveVideoUndecoded() {
  // A platform that cannot start is told by the decoder, as before.
  if (!gst_init_check(nullptr, nullptr, nullptr)) return;
  GList* decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER |
                                                              GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
                                                              GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
                                                          GST_RANK_NONE);
  for (GList* each = decoders; each != nullptr; each = each->next) {
    GstElementFactory* factory = GST_ELEMENT_FACTORY(each->data);
    // A decoder that also names sound keeps its place.
    if (gst_element_factory_list_is_type(
            factory, GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO)) {
      continue;
    }
    gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
  }
  gst_plugin_feature_list_free(decoders);
}
