#pragma once
// The installation's 16-byte message key, shared with the web service. It comes from the
// installation's settings, never from the program itself, and it has no text form: nothing
// can print or log it by accident. Its bytes are wiped when a key is dropped. A plain value;
// any thread may use its own copy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MessageKey {
 public:
  static constexpr size_t kSize = 16;

  MessageKey() = default;
  MessageKey(const MessageKey& other) = default;
  MessageKey& operator=(const MessageKey& other) = default;
  ~MessageKey();

  // Exactly 32 hexadecimal digits, white space around them allowed. Anything else leaves
  // *key unset and returns false.
  static bool FromHex(const std::string& text, MessageKey* key);
  // Exactly 16 bytes; anything else gives an unset key.
  static MessageKey FromBytes(const std::vector<uint8_t>& bytes);

  bool IsSet() const { return set_; }
  // A copy of the 16 bytes, or an empty vector for an unset key. The caller wipes its copy.
  std::vector<uint8_t> Bytes() const;

 private:
  void Wipe();

  std::array<uint8_t, kSize> bytes_{};
  bool set_ = false;
};
