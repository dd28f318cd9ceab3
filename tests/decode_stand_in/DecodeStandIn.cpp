// Stands in for partivox-decode in the decoding tests: the first word of the file says how
// it misbehaves, or, in a file that opens with no word (a container's own bytes), the word
// its name begins with.
//   crash     writes the stream's start, then dies of a segmentation fault
//   allocate  reserves 16 GB, 64 MB at a time, and aborts when an allocation fails, as the
//             platform's allocator does; only when all of it succeeds does it send a valid
//             second of audio
//   silent    sends nothing and never ends
//   mute      sends the stream's start, then nothing, and never ends
//   late      sends nothing for a second, as a platform decoder scanning its plugins on a busy
//             machine, then a valid second of audio
//   stall     sends the start and a format, then nothing, and never ends
//   stall-once  the first time for its file (a file beside it, FILE.started, is the mark):
//             sends the start, then nothing, and never ends, as the platform decoder now and
//             then stalls on a busy machine; each time after that a valid second of audio
//   spawn     starts a child that sleeps, then sends nothing and never ends
//   garbage   sends bytes that are no stream
//   gap       sends a second of audio, a second of silence placed at a gap, a second of audio
//             and the end
//   cut       sends the start, a format and half a record, and exits 0
//   flood     sends valid samples without end
//   exit      ends with exit code 3 without a word
//   give-up   sends a valid second of audio, then ends with exit code 3, as a platform decoder
//             that gives up where a file is cut
//   error     sends a valid second of audio, then the platform decoder's format error, as it
//             gives up at damage in the middle of a file
//   announce  sends the start, a format and a length of four hours, then nothing, and never ends
//   leave     starts `sleep 300`, then ends with exit code 3
//   leave-crash  starts `sleep 300`, then dies of a segmentation fault
//   abort     sends a valid second of audio, then aborts, as the platform's allocator does
//             when it is refused memory part way through a damaged file
//   overreach sends a valid second of audio, then reserves 16 GB as allocate does
//   killed    sends a valid second of audio, then is killed, as by the system's
//             out-of-memory killer
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/audio/DecodeHelperStream.h"

namespace {

// Dies of a segmentation fault as a crashing decoder does, by the signal's own default: no
// store through a null pointer, which a sanitizer build reports and ends otherwise.
[[noreturn]] void Crash() {
  std::signal(SIGSEGV, SIG_DFL);
  std::raise(SIGSEGV);
  std::_Exit(6);
}

void Send(const std::string& bytes) {
  if (::write(STDOUT_FILENO, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::_Exit(4);
}

void Start() {
  Send(std::string(decode_helper::kMagic, decode_helper::kMagicSize));
  Send(decode_helper::FormatRecord(44100, 2, 16));
}

std::string Samples(std::size_t frames) {
  std::vector<char> bytes(frames * 4, 1);
  return decode_helper::Record(decode_helper::kSamples, bytes.data(), std::uint32_t(bytes.size()));
}

// A valid second of audio, the start to the end in one write: it all comes at once.
void SendSecond() {
  Send(std::string(decode_helper::kMagic, decode_helper::kMagicSize) +
       decode_helper::FormatRecord(44100, 2, 16) + Samples(44100) +
       decode_helper::Record(decode_helper::kDone, nullptr, 0));
}

// 16 GB, 64 MB at a time; an allocation refused aborts.
std::vector<void*> ReserveOrAbort() {
  std::vector<void*> blocks;
  for (int i = 0; i < 256; ++i) {
    void* block = std::malloc(std::size_t(64) << 20);
    if (!block) std::abort();
    blocks.push_back(block);
  }
  return blocks;
}

[[noreturn]] void Forever() {
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  // FILE, and the length its container measures, which the real helper holds its times against.
  const bool measured = argc == 4 && std::string(argv[2]) == "--length-us";
  if (argc != 2 && !measured) return 2;
  std::signal(SIGPIPE, SIG_DFL);
  char word[16] = {};
  if (FILE* file = std::fopen(argv[1], "rb")) {
    if (std::fscanf(file, "%15s", word) != 1) word[0] = '\0';
    std::fclose(file);
  }
  std::string mode = word;
  if (!std::isalpha(static_cast<unsigned char>(word[0]))) {
    const std::string name = std::strrchr(argv[1], '/') ? std::strrchr(argv[1], '/') + 1 : argv[1];
    mode = name.substr(0, name.find('.'));
  }
  if (mode == "crash") {
    Start();
    Crash();
  } else if (mode == "allocate") {
    const std::vector<void*> blocks = ReserveOrAbort();
    Start();
    Send(Samples(44100));
    Send(decode_helper::Record(decode_helper::kDone, nullptr, 0));
    for (void* block : blocks) std::free(block);
  } else if (mode == "silent") {
    Forever();
  } else if (mode == "mute") {
    Send(std::string(decode_helper::kMagic, decode_helper::kMagicSize));
    Forever();
  } else if (mode == "late") {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    SendSecond();
  } else if (mode == "stall-once") {
    const std::string mark = std::string(argv[1]) + ".started";
    if (FILE* seen = std::fopen(mark.c_str(), "rb")) {
      std::fclose(seen);
      SendSecond();
      return 0;
    }
    if (FILE* made = std::fopen(mark.c_str(), "wb")) std::fclose(made);
    Send(std::string(decode_helper::kMagic, decode_helper::kMagicSize));
    Forever();
  } else if (mode == "stall") {
    Start();
    Forever();
  } else if (mode == "spawn") {
    if (::fork() == 0) Forever();
    Forever();
  } else if (mode == "garbage") {
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise += char((i * 37 + 11) & 0xFF);
    Send(noise);
  } else if (mode == "gap") {
    Start();
    Send(Samples(44100) + decode_helper::GapRecord(44100) + Samples(44100) +
         decode_helper::Record(decode_helper::kDone, nullptr, 0));
  } else if (mode == "cut") {
    Start();
    Send(Samples(1000).substr(0, 2000));
  } else if (mode == "flood") {
    Start();
    const std::string part = Samples(16384);
    for (;;) Send(part);
  } else if (mode == "announce") {
    Start();
    Send(decode_helper::LengthRecord(std::int64_t(4) * 3600 * 1000));
    Forever();
  } else if (mode == "exit") {
    return 3;
  } else if (mode == "give-up") {
    Start();
    Send(Samples(44100));
    return 3;
  } else if (mode == "error") {
    Start();
    Send(Samples(44100) + decode_helper::ErrorRecord(2));
  } else if (mode == "abort" || mode == "overreach" || mode == "killed") {
    Start();
    Send(Samples(44100));
    if (mode == "abort") std::abort();
    if (mode == "killed") ::raise(SIGKILL);
    for (void* block : ReserveOrAbort()) std::free(block);
  } else if (mode == "leave" || mode == "leave-crash") {
    if (::fork() == 0) {
      ::execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
      std::_Exit(5);
    }
    if (mode == "leave") return 3;
    Crash();
  }
  return 0;
}
