/*
 * Creates a note with its fixed children in writing order, bound to members that a writer fills in
 * later. Pitch, duration, voice, type and staff start switched on and the other fixed children
 * off, so a rest needs its pitch switched off as well.
 */
#include "formats/xml/XmlNote.h"

namespace xml {

namespace {
// Places in fixed_children_ of the plain value children that the note allocates.
constexpr int kDurationIndex = 3;
constexpr int kVoiceIndex = 6;
constexpr int kTypeIndex = 7;
constexpr int kStaffIndex = 11;
}  // namespace

XmlNote::XmlNote()
    : XmlBase(QStringLiteral("note"), false), stem_down_(QStringLiteral("down")),
      stem_up_(QStringLiteral("up")), stem_none_(QStringLiteral("none")),
      stem_value_(stem_up_), stem_(QStringLiteral("stem"), &stem_value_) {
  // Replaces the list set up by the base, so an element appended to a note's children_ would not
  // be written.
  child_lists_ = {&fixed_children_, &beams_, &notations_list_};
  fixed_children_ = {&rest_,
                     &chord_,
                     &pitch_,
                     new XmlBase(QStringLiteral("duration"), &duration_),
                     &tie_stop_,
                     &tie_start_,
                     new XmlBase(QStringLiteral("voice"), &voice_),
                     new XmlBase(QStringLiteral("type"), &type_),
                     &dot_,
                     &time_modification_,
                     &stem_,
                     new XmlBase(QStringLiteral("staff"), &staff_number_)};
  notations_list_ = {&notations_};
  tie_stop_.type_ = QStringLiteral("stop");
  tie_start_.type_ = QStringLiteral("start");
  for (XmlBase* optional : std::initializer_list<XmlBase*>{
           &rest_, &dot_, &chord_, &time_modification_, &tie_stop_, &tie_start_, &notations_,
           &stem_})
    optional->present_ = false;
}

XmlNote::~XmlNote() {
  // Only these four entries were allocated. The others are members, so an index that no longer
  // matches the list order would delete an embedded object.
  for (int index : {kDurationIndex, kVoiceIndex, kTypeIndex, kStaffIndex})
    delete fixed_children_[index];
  DeleteChildren(beams_);
}

}  // namespace xml
