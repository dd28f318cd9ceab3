#pragma once
// Where code off the main thread (the processing thread, the decoder, playback) reads the
// user-visible texts: an immutable copy of the table as of the last language load, so a
// language switch on the main thread never changes a text while it is being read.
#include <memory>
#include <string>

#include "model/language/Strings.h"

class StringsProvider {
 public:
  virtual ~StringsProvider() = default;
  virtual std::shared_ptr<const partivox_strings::Strings> Snapshot() const = 0;
  // The name of the loaded language file; empty while none is loaded.
  virtual std::string CurrentLanguage() const { return std::string(); }
};

// The texts of `provider`, or an empty table when there is none (jobs made without a
// language, as in tests).
inline std::shared_ptr<const partivox_strings::Strings> TextsOf(const StringsProvider* provider) {
  if (provider) return provider->Snapshot();
  static const auto empty = std::make_shared<const partivox_strings::Strings>();
  return empty;
}
