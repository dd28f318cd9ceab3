// Decodes one audio file and prints what came out.
#include <cstdio>

#include "engine/AudioClip.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decodeaudio FILE\n");
    return 2;
  }
  AudioClip clip;
  if (!clip.LoadFile(argv[1])) {
    std::printf("not decoded\n");
    return 1;
  }
  std::printf("rate=%d channels=%d frames=%d\n", clip.sample_rate, clip.channel_count,
              clip.frame_count);
  return 0;
}
