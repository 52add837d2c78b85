/*
 * Reads a WAV file, converts it to 16 kHz mono and plays it out as a source of audio. The whole
 * file is converted in start(), so a bad file fails there; _next() then sends one chunk per turn
 * of the event loop and queues itself again until the samples run out or stop() clears the running
 * flag.
 */
#include "platform/speech/speech_recognizer.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <stdexcept>

namespace speech {

WavFileSource::WavFileSource(QString path, QObject* parent) : AudioSource(parent), path_(std::move(path)) {}

QByteArray WavFileSource::readAs16kMono(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path.toStdString());
  const QByteArray all = file.readAll();
  if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
    throw std::runtime_error("not a WAV file: " + path.toStdString());
  int channels = 0, rate = 0, bits = 0, formatTag = 0;
  QByteArray pcm;
  for (qsizetype at = 12; at + 8 <= all.size();) {
    const QByteArray id = all.mid(at, 4);
    const quint32 size = qFromLittleEndian<quint32>(all.constData() + at + 4);
    const qsizetype body = at + 8;
    // A chunk that runs past the end of the file stops the scan, except for the sample data: a
    // recording cut short is still used up to where it ends.
    if (body + qsizetype(size) > all.size() && id != "data") break;
    if (id == "fmt " && size >= 16) {
      formatTag = qFromLittleEndian<quint16>(all.constData() + body);
      channels = qFromLittleEndian<quint16>(all.constData() + body + 2);
      rate = int(qFromLittleEndian<quint32>(all.constData() + body + 4));
      bits = qFromLittleEndian<quint16>(all.constData() + body + 14);
    } else if (id == "data") {
      pcm = all.mid(body, std::min<qsizetype>(size, all.size() - body));
    }
    // Chunks are padded to an even length and the size leaves the pad byte out: a body of 5 bytes
    // is followed by one more, so the next header starts 6 bytes on.
    at = body + size + (size & 1);
  }
  if (formatTag != 1 || bits != 16 || channels < 1 || rate <= 0 || pcm.isEmpty())
    throw std::runtime_error("not 16-bit PCM: " + path.toStdString());
  const qsizetype frames = pcm.size() / (2 * channels);
  const auto* in = reinterpret_cast<const qint16*>(pcm.constData());
  const qsizetype outFrames = frames * kSampleRate / rate;
  QByteArray out(outFrames * 2, Qt::Uninitialized);
  auto* o = reinterpret_cast<qint16*>(out.data());
  for (qsizetype i = 0; i < outFrames; ++i) {
    // Linear interpolation between the two nearest frames, channels averaged.
    const double pos = double(i) * rate / kSampleRate;
    // For an 8000 Hz file, output frame 1 lies at 0.5, halfway between frames 0 and 1. Past the
    // last frame both indexes stay on it, so nothing is read beyond the data.
    const qsizetype a = std::min<qsizetype>(qsizetype(pos), frames - 1), b = std::min<qsizetype>(a + 1, frames - 1);
    const double t = pos - double(a);
    double va = 0, vb = 0;
    for (int c = 0; c < channels; ++c) {
      va += qFromLittleEndian<qint16>(in + a * channels + c);
      vb += qFromLittleEndian<qint16>(in + b * channels + c);
    }
    o[i] = qToLittleEndian<qint16>(qint16(std::lround((va * (1 - t) + vb * t) / channels)));
  }
  return out;
}

bool WavFileSource::start(QString* error) {
  try {
    samples_ = readAs16kMono(path_);
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  at_ = 0;
  running_ = true;
  // Queued, not called, so the caller can connect to the signals after start() returns and still
  // get the first chunk.
  QTimer::singleShot(0, this, &WavFileSource::_next);
  return true;
}

void WavFileSource::_next() {
  // A turn queued before stop() still arrives; the flag ends it without a signal.
  if (!running_) return;
  constexpr qsizetype kChunk = kSampleRate / 10 * 2;  // 100 ms
  if (at_ >= samples_.size()) {
    running_ = false;
    emit ended();
    return;
  }
  const QByteArray chunk = samples_.mid(at_, kChunk);
  at_ += chunk.size();
  emit audio(chunk);
  QTimer::singleShot(0, this, &WavFileSource::_next);
}

void WavFileSource::stop() { running_ = false; }

}  // namespace speech
