#pragma once
// A request body that can be read through once. Qt sends a request again, unasked, when the
// peer closes the connection before any answer; for that it rewinds the body, which this one
// refuses, so the exchange fails instead and a report never arrives twice.
#include <QByteArray>
#include <QIODevice>

class SendOnceBody : public QIODevice {
  Q_OBJECT

 public:
  SendOnceBody(const QByteArray& bytes, QObject* parent);

  qint64 size() const override { return bytes_.size(); }
  bool reset() override;
  bool seek(qint64 position) override;

 protected:
  qint64 readData(char* data, qint64 max_size) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  bool read_from_ = false;
};
