#pragma once
// What the codec tests share: one known signal, and its file in every format the decoding kit
// reads, encoded on first use by the writers listed here.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/engine/AudioFixtures.h"

namespace decodekit_codec {

using namespace audiofixtures;

constexpr int kRate = 48000;  // every listed codec supports it, and Opus decodes at it
constexpr int kChannels = 2;
constexpr int kFrames = kRate / 2;

struct CodecCase {
  const char* extension;
  const char* program;  // "" = written by the test itself
  QStringList (*arguments)(const QString& wav, const QString& out);
  double max_rms_error;  // in full-scale units, sample by sample: no delay is allowed
};

inline const CodecCase kCodecs[] = {
    {"wav", "", nullptr, 1e-6},
    {"wave", "", nullptr, 1e-6},
    {"flac", "flac",
     [](const QString& in, const QString& out) {
       return QStringList{"-s", "-f", "-o", out, in};
     },
     1e-6},
    {"wv", "wavpack",
     [](const QString& in, const QString& out) {
       return QStringList{"-q", "-y", in, "-o", out};
     },
     1e-6},
    {"ogg", "oggenc",
     [](const QString& in, const QString& out) {
       return QStringList{"-Q", "-q", "6", "-o", out, in};
     },
     0.01},
    {"opus", "opusenc",
     [](const QString& in, const QString& out) {
       return QStringList{"--quiet", "--bitrate", "160", in, out};
     },
     0.01},
    {"mpc", "mpcenc",
     [](const QString& in, const QString& out) {
       return QStringList{"--silent", "--overwrite", in, out};
     },
     0.002},
    {"mp3", "lame",
     [](const QString& in, const QString& out) {
       return QStringList{"--quiet", "-b", "256", in, out};
     },
     0.002},
};

class DecodeKitCodec : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    signal_ = TestSignal(kRate, kChannels, kFrames);
    WriteBytes(dir_->filePath("signal.wav"), Wav16Bytes(kRate, kChannels, signal_));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // The signal's file in this codec, encoded on first use; "" when the encoder is missing.
  static QString Encoded(const CodecCase& codec) {
    const QString wav = dir_->filePath("signal.wav");
    const QString path = dir_->filePath(QString("signal.") + codec.extension);
    if (QFile::exists(path)) return path;
    if (*codec.program == '\0') {
      QFile::copy(wav, path);
      return path;
    }
    if (!HaveProgram(codec.program)) {
      std::printf("%s is not installed (scripts/install-deps.sh): %s not checked\n", codec.program,
                  codec.extension);
      return {};
    }
    EXPECT_TRUE(RunEncoder(codec.program, codec.arguments(wav, path))) << codec.program;
    return path;
  }

  static inline std::unique_ptr<QTemporaryDir> dir_;
  static inline std::vector<std::int16_t> signal_;
};

}  // namespace decodekit_codec
