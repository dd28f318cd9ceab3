#pragma once
// The decoded piano sound of each of the 88 keys, read from "<prefix><key>.ogg" (key 0 = A0).
// Every key is tried once when the bank is built; a missing or undecodable file leaves its key
// silent (frame count -1, nothing reported) and is tried again at the next LoadKey. Loading
// and reading are safe from several threads: a clip is published whole, under the bank's lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

class PianoSampleBank {
 public:
  static constexpr int kKeyCount = 88;

  // prefix in UTF-8, for example ".../PX_resources/piano_key_". Loads keys 0 to 87.
  explicit PianoSampleBank(const std::string& prefix);

  // Loads the key's clip unless it is loaded; a key outside 0..87 throws std::out_of_range
  // before anything else happens.
  void LoadKey(int key);
  // The key's clip as it stands (never null; an unloaded key's clip has frame count -1). The
  // caller may keep it beyond later loads. A key outside 0..87 throws std::out_of_range.
  std::shared_ptr<const AudioClip> Clip(int key) const;
  // Replaces the key's clip with a sound made in memory (tests, tools); throws
  // std::out_of_range for a key outside 0..87.
  void StoreClip(int key, AudioClip clip);
  // prefix, the key in decimal and ".ogg".
  std::string FileName(int key) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const AudioClip>> keys_;  // kKeyCount entries, under mutex_
  std::string prefix_;
};
