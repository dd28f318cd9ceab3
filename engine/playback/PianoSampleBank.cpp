/*
 * Keeps one shared pointer per key and swaps the whole pointer under the lock, so a clip already
 * handed out by Clip stays intact when LoadKey or StoreClip replaces the entry.
 */
#include "engine/playback/PianoSampleBank.h"

#include <QFileInfo>
#include <QString>
#include <utility>

PianoSampleBank::PianoSampleBank(const std::string& prefix)
    : keys_(kKeyCount, std::make_shared<const AudioClip>()), prefix_(prefix) {
  for (int key = 0; key < kKeyCount; ++key) LoadKey(key);
}

std::string PianoSampleBank::FileName(int key) const {
  return prefix_ + std::to_string(key) + ".ogg";
}

void PianoSampleBank::LoadKey(int key) {
  // Held through the file check and the decoding too, so Clip calls for other keys wait until this
  // load ends.
  std::lock_guard<std::mutex> lock(mutex_);
  const std::shared_ptr<const AudioClip>& current = keys_.at(key);
  if (current->loaded) return;
  const std::string name = FileName(key);
  if (!QFileInfo::exists(QString::fromStdString(name))) return;
  auto clip = std::make_shared<AudioClip>();
  if (clip->LoadFile(name)) keys_[key] = std::move(clip);
}

std::shared_ptr<const AudioClip> PianoSampleBank::Clip(int key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return keys_.at(key);
}

void PianoSampleBank::StoreClip(int key, AudioClip clip) {
  // Built before locking, so readers don't wait for the allocation.
  auto stored = std::make_shared<const AudioClip>(std::move(clip));
  std::lock_guard<std::mutex> lock(mutex_);
  keys_.at(key) = std::move(stored);
}
