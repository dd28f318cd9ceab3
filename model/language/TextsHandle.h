#pragma once
// How a job names its language texts. `handle->FILE_WRITE_FAILED` reads from a snapshot of
// the table that stays alive for the whole expression, so any thread may read texts while
// the main thread switches language. Copy a text you keep; don't hold references into it.
#include <memory>

#include "model/language/StringsProvider.h"

class TextsHandle {
 public:
  TextsHandle(const StringsProvider* provider = nullptr) : provider_(provider) {}  // NOLINT

  std::shared_ptr<const partivox_strings::Strings> operator->() const { return TextsOf(provider_); }
  std::shared_ptr<const partivox_strings::Strings> Get() const { return TextsOf(provider_); }
  const StringsProvider* provider() const { return provider_; }

 private:
  const StringsProvider* provider_;
};
