#pragma once
// The document of one input file and the pipeline's unit of work: settings, decoded audio,
// beats with their measure model, notes with thresholds and undo history, export settings,
// output paths and state flags. Always made with std::make_shared and shared between the
// processing thread, the window, the editor and playback. The state flags are atomic and set
// only after the data they announce is complete; notes change only under NoteData's mutex;
// Cancel may be called from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QMetaType>
#include <QObject>
#include <QString>

#include "model/undo/ActionQueue.h"
#include "model/beats/Beat.h"
#include "model/beats/BeatsAnalyzer.h"
#include "model/settings/ExportSettings.h"
#include "model/tables/FileTypes.h"
#include "model/notes/KeyThresholds.h"
#include "model/notes/Note.h"
#include "model/notes/NoteData.h"
#include "model/settings/SheetOverrides.h"
#include "model/job/Spectrogram.h"
#include "model/undo/UndoRedoAction.h"
#include "model/language/TextsHandle.h"

struct CompletionFlag;
class FileQueueItem;
struct Preferences;

// One element of TranscriptionJob::AllNotes.
struct NoteEntry {
  Note note;
  bool is_candidate = false;
};

class TranscriptionJob : public QObject {
  Q_OBJECT

 public:
  static constexpr int kOutputSlots = 8;
  // Output slots: the order of the slots is not the ExportFormat order.
  static constexpr int kSlotMusicXml = 0;
  static constexpr int kSlotProject = 1;
  static constexpr int kSlotMidi = 2;
  static constexpr int kSlotCsv = 3;
  static constexpr int kSlotPdf = 4;

  TranscriptionJob(const StringsProvider* strings, Preferences* preferences);
  ~TranscriptionJob() override;

  // Marks the job cancelled and closed and emits Cancelled, only on the first call.
  void Cancel(std::shared_ptr<TranscriptionJob> self);
  void Close();
  bool IsEditable() const;
  // Stores the flag; value false with update_queue marks the undo queue saved.
  void SetHasUnsavedChanges(bool value, bool update_queue);
  std::shared_ptr<UndoRedoAction> MakeAction(ActionType type);
  // Sets the grid size (raised to what the time signatures need) and returns the value in force.
  int SetSmallestNotesPerQuarter(int value);
  // Format 0 MusicXML, 1 PDF, 2 MIDI, 3 project, 4 CSV; other codes change nothing.
  void SetOutputPath(int format, const QString& path);
  std::vector<QString> OutputPaths() const;
  bool IsPvxdFile() const;
  // A MIDI input: by its name, or by its content once the pipeline has set input_type.
  bool IsMidiFile() const;
  // Copies of every note, then every candidate, taken under one hold of the note lock.
  std::vector<NoteEntry> AllNotes() const;

  FileQueueItem* queue_item = nullptr;
  TextsHandle strings;
  bool find_notes = true;
  bool whole_song = true;
  bool print_audio_length = false;
  bool quit_when_done = false;
  double freq_resolution = 4.0;  // bins per key asked for the displayed spectrogram
  int32_t time_step = 10;        // milliseconds between frames asked for the display
  double start_time = 0.0;       // seconds
  double stop_time = 0.0;        // seconds
  int32_t thread_count = 1;
  // Files the run holds open at once while the platform decoder's helper runs, checked before
  // the helper starts; 0 leaves it to the checks before the run (a job the window queued).
  int32_t platform_decoder_open_files = 0;
  bool compact_project = false;
  bool mono_audio = false;
  std::string creator_version;
  int32_t beat_drag_count = 0;
  bool dynamic_note_threshold = false;
  SheetOverrides sheet_overrides;
  std::atomic<bool> audio_ready{false};
  std::atomic<bool> spectrogram_ready{false};
  std::atomic<bool> beats_ready{false};
  std::atomic<bool> notes_ready{false};
  std::atomic<bool> notes_drawn{false};
  std::atomic<bool> finished{false};
  QString input_filename;
  int32_t input_type = INPUT_AUDIO;
  std::array<QString, kOutputSlots> output_paths;
  QString last_export_path;  // last path accepted in the export dialog; not in project files
  double started_ms = 0.0;
  double finished_ms = 0.0;
  QString title;
  QString source_path;
  QString sheet_title;
  std::string project_text;  // opaque text of a loaded project file, written back unchanged
  std::vector<int16_t> samples;  // interleaved, at most two channels, 44100 Hz
  std::vector<float> mono;       // mean of the channels, one value per frame
  // Stretches of the song [from, to) in seconds that its decode silenced as damage: the notes
  // held across them go on.
  std::vector<std::pair<double, double>> damaged_stretches;
  std::vector<uint8_t> encoded_audio;
  double sample_rate = 0.0;
  double duration = 0.0;  // seconds
  double audio_length = 0.0;  // seconds of the whole recording, before any range is cut from it
  int32_t frame_count = 0;
  int32_t min_available_mb = -1;
  int32_t total_memory_mb = -1;
  std::vector<Beat> beats;  // changed only through beats_analyzer
  BeatsAnalyzer beats_analyzer;
  int32_t channel_count = 0;
  Spectrogram preview_spectrogram;
  Spectrogram q_map;  // filter Q per cell of the combined spectrogram
  std::vector<Spectrogram> channel_spectrograms;  // the pipeline leaves it empty
  Spectrogram spectrogram;  // combined channels: notes, display, CSV and project file
  std::vector<const Spectrogram*> gui_spectrograms;  // offered in the window's channel list
  double volume_scale = 1.0;
  int32_t export_format = EXPORT_MUSICXML;
  ExportSettings export_settings;
  std::vector<int32_t> chunk_starts;
  NoteData note_data;
  KeyThresholds key_thresholds;
  ActionQueue actions;
  Preferences* preferences;
  int32_t measure_display_offset = 0;
  double view_centre_x = 0.0;
  double view_centre_y = 0.0;
  double time_zoom_fraction = 0.0;
  double key_zoom_fraction = 0.0;
  // Released when rendering this job's PDF has ended. The pipeline makes the flag (it lives
  // with the worker code) before it asks for the PDF and waits on it.
  std::shared_ptr<CompletionFlag> pdf_done;
  std::atomic<bool> closed{false};
  std::atomic<bool> has_unsaved_changes{false};
  std::atomic<bool> cancelled{false};
  // The project file's Ogg Vorbis stream of the decoded audio (of the mono mix when
  // early_audio_mono), encoded on a thread of its own beside the analysis when the job is to
  // be saved as a project; empty when that encoding failed or stopped. Declared last: its
  // destruction waits for the encoding, which reads the samples and the flags above.
  bool early_audio_mono = false;
  std::shared_future<std::vector<uint8_t>> early_audio;

 signals:
  void Cancelled(std::shared_ptr<TranscriptionJob> job);
  void NewHasUnsavedChanges();
};

Q_DECLARE_METATYPE(std::shared_ptr<TranscriptionJob>)
