#pragma once
// Environment variables set for a while: each one's old value (or its absence) is put back
// when the object ends.
#include <QByteArray>
#include <utility>
#include <vector>

class SavedEnvironment {
 public:
  SavedEnvironment() = default;
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

  ~SavedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) {
        qunsetenv(name.constData());
      } else {
        qputenv(name.constData(), value);
      }
    }
  }

  // Sets name to value; a null value unsets it.
  void Set(const QByteArray& name, const QByteArray& value) {
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData())
                                                                          : QByteArray());
    if (value.isNull()) {
      qunsetenv(name.constData());
    } else {
      qputenv(name.constData(), value);
    }
  }

 private:
  std::vector<std::pair<QByteArray, QByteArray>> saved_;  // name, old value (null: unset)
};
