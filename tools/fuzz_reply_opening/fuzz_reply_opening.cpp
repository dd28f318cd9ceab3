// Fuzz target: any bytes as a reply body, opened under a fixed key and, opened or not, read
// by every reply decoder. Each call must return; a crash, a throw or a read outside the
// bytes is a finding. Without libFuzzer, each file named on the command line is one input.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "net/messages/RequestRecords.h"
#include "net/messages/SealedEnvelope.h"
#include "net/messages/UpdateCheckRecords.h"
#include "tools/common/Usage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MessageKey key = MessageKey::FromBytes(
      {0x0f, 0x0e, 0x0d, 0x0c, 0x0b, 0x0a, 0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00});
  const TaggedBytes body(data, data + size);
  TaggedBytes plaintext;
  const bool opened = OpenReply(key, body, plaintext);
  const TaggedBytes& fields = opened ? plaintext : body;
  UpdateCheckReply reply;
  UpdateCheckReply::Decode(reply, fields);
  std::string text;
  ReadFeedbackReply(text, fields);
  return 0;
}

#ifdef PX_FUZZ_REPLAY_MAIN
int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: fuzz_reply_opening FILE...\n"
        "Replays each file as one web-service reply body: opened under a fixed key and read\n"
        "by every reply decoder. Ends with 0 when every input returned.\n");
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::cerr << "cannot read " << argv[i] << "\n";
      return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::cout << "replayed " << (argc - 1) << " inputs\n";
  return 0;
}
#endif
