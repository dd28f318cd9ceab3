#pragma once
// The beat-network ensemble: eight members of one architecture, loaded afresh on every run,
// run on the worker pool and averaged.
#include <QObject>
#include <array>
#include <string>
#include <vector>

#include "engine/beats/BeatNetMember.h"

// What the parameter library supplies: one loader per member and the common scale factor.
struct BeatNetMemberLoaders {
  using Loader = void (*)(BeatNetMember&);
  std::array<Loader, 8> loaders{};
  float scale = 1.0f;
};

// Run blocks its caller; ProgressUpdate and OutOfMemory come from worker threads and must be
// connected directly. After an out-of-memory report the result is empty (no rows). Between
// runs the ensemble holds nothing; one Run at a time.
class BiBeatNetEnsemble : public QObject {
  Q_OBJECT
 public:
  explicit BiBeatNetEnsemble(const BeatNetMemberLoaders& loaders);
  ~BiBeatNetEnsemble() override;

  // features: [1][T][314]; result [1][T][3], the mean of the members' outputs.
  Tensor Run(const Tensor& features, int threads);
  // Multiplies every loaded parameter of `member` by the common scale factor.
  void PrepareMemberWeights(BeatNetMember& member) const;

 signals:
  void ProgressUpdate(int finished_count);
  void Message(std::string message, bool is_fatal_error);
  void Message(std::string message);
  void OutOfMemory();

 private:
  static constexpr int kMembers = 8;

  BeatNetMemberLoaders loaders_;
  std::vector<BeatNetMember> members_;
  std::vector<Tensor> outputs_;
  int thread_count_ = 1;
  const Tensor* input_ = nullptr;
};
