// note_net_run: runs the program's note network, with the parameters compiled into params/,
// on one spectrogram chunk, so the trainer can check that its PyTorch mirror computes the same.
//   note_net_run CHUNK OUTPUT   CHUNK: 352 x 720 little-endian float32 [row][column];
//                               OUTPUT: the network's 88 x 138 float32 [key][column]
//   note_net_run --hashes       prints "name hash" of every compiled-in array (FNV-1a of the
//                               float bit patterns), to tell which weights params/ holds
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "engine/nn/NoteNet.h"
#include "params/NoteNetWeights.h"
#include "tools/common/Usage.h"

namespace {

constexpr int kRows = 352;
constexpr int kFrames = 720;

int Fail(const std::string& text) {
  std::fprintf(stderr, "note_net_run: %s\n", text.c_str());
  return 1;
}

int PrintHashes() {
  for (const NoteNetArrayInfo& info : kNoteNetArrayInfo)
    std::printf("%s %" PRIu64 "\n", info.name, info.hash);
  return 0;
}

int Run(const char* input_path, const char* output_path) {
  QFile input(QString::fromLocal8Bit(input_path));
  if (!input.open(QIODevice::ReadOnly)) return Fail(std::string("cannot open ") + input_path);
  const QByteArray bytes = input.readAll();
  if (bytes.size() != kRows * kFrames * 4)
    return Fail(std::string(input_path) + " does not hold 352 x 720 float32 values");
  Tensor chunk({1, kRows, kFrames});
  for (int r = 0; r < kRows; ++r)
    for (int t = 0; t < kFrames; ++t)
      chunk.data[0][r][t] = qFromLittleEndian<float>(bytes.constData() + 4 * (r * kFrames + t));

  InitNoteNetWeights();
  NoteNet net(NoteNetParameterSet(), kFrames, 12, 7, 7);
  const Tensor out = net.ForwardOneThread(&chunk);

  QSaveFile file(QString::fromLocal8Bit(output_path));
  if (!file.open(QIODevice::WriteOnly)) return Fail(std::string("cannot write ") + output_path);
  for (const std::vector<float>& row : out.data[0]) {
    for (float value : row) {
      char le[4];
      qToLittleEndian(value, le);
      file.write(le, 4);
    }
  }
  if (!file.commit()) return Fail(std::string("cannot write ") + output_path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: note_net_run CHUNK OUTPUT | note_net_run --hashes\n"
        "Runs the compiled-in note network on CHUNK (352 x 720 little-endian float32,\n"
        "[row][column]) and writes its 88 x 138 float32 output [key][column] to OUTPUT;\n"
        "--hashes prints \"name hash\" of every compiled-in array.\n");
  }
  if (argc == 2 && std::strcmp(argv[1], "--hashes") == 0) return PrintHashes();
  if (argc != 3) return Fail("usage: note_net_run CHUNK OUTPUT | note_net_run --hashes");
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}
