#include "formats/midi/MidiImport.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/JobMemory.h"
#include "engine/audio/JobMessages.h"
#include "engine/audiodata/DecodeLimits.h"
#include "engine/playback/NoteMixer.h"
#include "engine/playback/PianoSampleBank.h"
#include "formats/midi/MidiNoteReader.h"
#include "model/util/PathText.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr double kRenderGain = 0.5;

// Mixes the job's notes into its silent samples, counting frame 0 as 0 s of the song. The
// import waits for the note lock rather than skip the notes if another thread reads them.
void RenderNotes(const QString& piano_sample_prefix, const std::shared_ptr<TranscriptionJob>& job) {
  PianoSampleBank bank(piano_sample_prefix.toStdString());
  NoteMixer mixer(&bank);
  mixer.MixNotes(0, kRenderGain, job, job->samples, 0.0, NoteMixer::LockMode::kWait);
}

}  // namespace

bool MidiImport(const QString& piano_sample_prefix, int sample_rate,
                std::shared_ptr<TranscriptionJob> job, const MessageFn& message) {
  const MidiNotesRead read = ReadMidiNotes(*job);
  if (!read.file_read_whole) {
    // A score of the notes before the damage would look like a transcription; refuse it.
    job->note_data.Clear();
    if (message) {
      message(job->strings->FILE_READ_FAILED + " " + read.error_text, false);
    }
    job->Cancel(job);
    return false;
  }

  const double seconds = read.time_shift + read.latest_stop + MidiNotesRead::kLeadSeconds;
  const double frames = seconds * sample_rate + 0.5;
  if (LongerThanSongLimit(seconds) || !(frames < std::numeric_limits<int32_t>::max())) {
    std::fprintf(stderr, "MIDI file %s: its notes last %.0f s, more than the %.0f s that can be rendered\n",
                 job->input_filename.toUtf8().constData(), seconds, decodekit::kMaxSongSeconds);
    job->note_data.Clear();
    if (message) message(TooLongText(job->strings->MIDI_TOO_LONG, seconds), false);
    job->Cancel(job);
    return false;
  }
  // The render and the analysis after it grow with the notes' span, which a few bytes set.
  if (!job_memory::PipelineFits(seconds, job->thread_count)) {
    job->note_data.Clear();
    if (message) {
      message(NotEnoughMemoryText(job->strings->NOT_ENOUGH_MEMORY,
                                  job_memory::NeededBytes(seconds, job->thread_count),
                                  job_memory::AvailableBytes()),
              false);
    }
    job->Cancel(job);
    return false;
  }
  job_memory::PlanRun(seconds, job->thread_count);
  job->sample_rate = sample_rate;
  job->channel_count = 1;
  job->frame_count = static_cast<int32_t>(frames);
  job->title = TitleFromFileName(QFileInfo(job->input_filename).baseName());
  job->sheet_title = job->title;
  std::vector<int16_t>(static_cast<size_t>(job->frame_count), 0).swap(job->samples);

  RenderNotes(piano_sample_prefix, job);

  Audio audio(job);
  QObject::connect(&audio, &Audio::Message, [&message](std::string text, bool is_fatal_error) {
    if (message) message(text, is_fatal_error);
  });
  audio.ProcessDecoded();

  if (!job->find_notes) job->note_data.Clear();
  return true;
}
