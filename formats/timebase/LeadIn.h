#pragma once
// Notes that begin before the job's first beat (a pickup, or a first beat found late) have no
// beat of their own and would all land on that first beat. The writers give them beats: the
// first beat's interval repeated back in time until the earliest note is covered. The added
// beats form a pickup measure of just the beats the notes need, after as many whole measures
// as the notes reach back. The job keeps its beats; the writers read a copy that has them.
#include <memory>
#include <vector>

class TranscriptionJob;
struct Note;

struct LeadIn {
  int beats = 0;         // beats added before the first beat; 0 when no note lies before it
  int pickup_beats = 0;  // beats of the added first measure when it is a pickup, else 0
};

// The beats `notes` need before the job's first beat on a grid of `smallest_notes_per_quarter`:
// a note within half a grid step of a beat belongs to that beat.
LeadIn LeadInFor(const TranscriptionJob& job, const std::vector<Note>& notes,
                 int smallest_notes_per_quarter);

// A job to write from: the job's beats with the lead-in before them and the measure model of
// that list, and the job's start time, range, export settings, texts and titles. It holds no
// notes and no audio. Null when the lead-in adds no beat, so callers keep using the job.
std::shared_ptr<TranscriptionJob> JobWithLeadIn(const TranscriptionJob& job, const LeadIn& lead_in);
