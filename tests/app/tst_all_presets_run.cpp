// Every preset of the catalogue through the real main window and engine, as a user would: one
// ordinary video file (720x405 H.264 with stereo AAC, 5 s) added once per preset, one run, and
// each output decoded. The disc presets must give their standard's streams.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "support/FakeDesktop.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Milliseconds, so the whole run of 162 tasks gets nine minutes.
constexpr int kRunTimeout = 540000;

// What a decoder makes of a file: the first video and audio streams, and how many frames of
// each decode without an error.
struct Played {
  // True once the container opened and its stream information was found, even if decoding later
  // failed.
  bool opened = false;
  QString videoCodec, audioCodec;
  int width = 0, height = 0;
  // Taken from the stream's r_frame_rate, so 25 fps reads as 25/1 and the NTSC rate as 30000/1001.
  AVRational frameRate{0, 1};
  int sampleRate = 0;
  int videoFrames = 0, audioFrames = 0;
  // Empty when everything decoded; otherwise holds a text naming a failure.
  QString error;
};

// Opens the file, picks the best video and audio streams and opens a decoder for each. It then
// reads every packet, feeds it to its stream's decoder and counts the frames that come out. A
// final empty packet flushes the frames each decoder still holds.
Played Play(const QString& path) {
  Played p;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
    p.error = "does not open";
    return p;
  }
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    p.error = "no stream information";
    return p;
  }
  p.opened = true;
  // A negative index means the file has no such stream; that stream is then skipped and its codec
  // name stays empty.
  const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int a = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* dec[2] = {nullptr, nullptr};
  const int streams[2] = {v, a};
  for (int k = 0; k < 2; ++k) {
    if (streams[k] < 0) continue;
    const AVStream* st = fmt->streams[streams[k]];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    (k == 0 ? p.videoCodec : p.audioCodec) = avcodec_get_name(st->codecpar->codec_id);
    if (k == 0) {
      p.width = st->codecpar->width;
      p.height = st->codecpar->height;
      p.frameRate = st->r_frame_rate;
    } else {
      p.sampleRate = st->codecpar->sample_rate;
    }
    // On failure, avcodec_free_context leaves dec[k] null, so the packet loop and the flush both
    // skip that stream.
    dec[k] = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!dec[k] || avcodec_parameters_to_context(dec[k], st->codecpar) < 0 ||
        avcodec_open2(dec[k], codec, nullptr) < 0) {
      p.error = QString("no decoder for stream %1").arg(streams[k]);
      avcodec_free_context(&dec[k]);
    }
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Pulls every frame the decoder has ready; the loop stops on the first negative return, which
  // includes the case where the decoder needs more input.
  const auto drain = [&](int k) {
    while (avcodec_receive_frame(dec[k], frame) >= 0) {
      ++(k == 0 ? p.videoFrames : p.audioFrames);
      av_frame_unref(frame);
    }
  };
  // A failed packet or frame allocation skips decoding and leaves both counts at zero.
  while (pkt && frame && av_read_frame(fmt, pkt) >= 0) {
    for (int k = 0; k < 2; ++k) {
      if (pkt->stream_index != streams[k] || !dec[k]) continue;
      // Only the first send failure is recorded, and frames already decoded are still drained.
      if (avcodec_send_packet(dec[k], pkt) < 0 && p.error.isEmpty()) p.error = "a packet does not decode";
      drain(k);
    }
    av_packet_unref(pkt);
  }
  for (int k = 0; k < 2; ++k) {
    if (!dec[k]) continue;
    // A null packet puts the decoder into draining mode, so frames it held back are counted too.
    avcodec_send_packet(dec[k], nullptr);
    drain(k);
    avcodec_free_context(&dec[k]);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return p;
}

// One preset's row and what its output must be.
struct PresetCase {
  // The catalogue's id for the preset, also used as the name of each test row.
  int presetId = 0;
  // The job list row created by the add, which is the last row at that moment.
  int row = -1;
  bool audioOnly = false;
  // Both are copied from the preset's output settings; a non-empty target selects the preset for
  // the disc-standard check.
  QString target, norm;
};

}  // namespace

class TestAllPresetsRun : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  // Holds the main window and its dialogs, and is reset in cleanupTestCase.
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  shell::TForm1* f_ = nullptr;
  QList<PresetCase> cases_;
  QString figures_;
  int played_ = 0;    // outputs that decoded as their preset asks
  int standard_ = 0;  // disc outputs with their standard's streams

  // Polled by QTRY_VERIFY_WITH_TIMEOUT until the run is over.
  bool allDone() const { return testsupport::RunOver(*f_); }

 private slots:
  void initTestCase() {
    const QString source = media_.filePath("source.mp4");
    QString error;
    // Five seconds of the 720x405 test picture at 25 fps plus a 440 Hz tone made stereo, encoded
    // as H.264 and AAC; -shortest ends the output at the shorter input.
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x405:rate=25:duration=5", "-f", "lavfi",
                                     "-i", "sine=frequency=440:sample_rate=44100:duration=5", "-ac", "2", "-c:v",
                                     "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", source},
                                    &error),
             qPrintable(error));

    fixture_ = std::make_unique<testsupport::WindowFixture>();
    f_ = fixture_->windows.form1.get();
    shell::TForm5& options = *fixture_->windows.form5;
    // These options are set on the dialog before any file is added, so the run uses them.
    options.bsSkinCheckRadioBox7->setChecked(true);  // two conversions at a time
    options.bsSkinComboBox2->setCurrentText("2");
    options.bsSkinCheckRadioBox5->setChecked(true);  // nothing after the run
    // The output folder must exist before the run writes into it.
    QDir().mkpath(f_->settings().outputFolder());

    // The file is added once for every preset, each chosen as a user chooses it.
    const presets::PresetCatalogue& catalogue = f_->presets().tables().presets.catalogue;
    // The category list's count decides how many categories are walked, each matched to the
    // catalogue by position.
    for (int c = 0; c < f_->bsSkinOfficeComboBox2->count(); ++c) {
      const presets::PresetCategory* category = catalogue.categoryAt(c);
      QVERIFY(category);
      for (int p = 0; p < category->presets.size(); ++p) {
        // Clears the job list's current row before each add.
        f_->lvFiles->setItemIndex(-1);
        f_->bsSkinOfficeComboBox2->setItemIndex(c);
        f_->bsSkinOfficeComboBox1->setItemIndex(p);
        // Queued as the fixture's answer to the file dialog of the next add.
        fixture_->dialogs.openFileAnswers.push_back(source);
        f_->btnAddClick();
        // Waits for the add to finish before its row is read.
        QVERIFY(testsupport::AddOver(*f_));
        PresetCase k;
        k.presetId = catalogue.presetIdAt(c, p);
        k.row = f_->lvFiles->rowCountValue() - 1;
        const presets::OutputSettings* entry = f_->presets().tables().presets.outputSettings.find(k.presetId);
        QVERIFY(entry);
        k.audioOnly = entry->noVideo;
        k.target = entry->target;
        k.norm = entry->norm;
        // The preset key column is (category + 1) × 100 + preset position, so the third preset of
        // the first category shows "102".
        QCOMPARE(f_->lvFiles->cell(k.row, joblist::kColPresetKey), QString::number((c + 1) * 100 + p));
        cases_ << k;
      }
    }
    // The catalogue has 162 presets, so there is one row for each.
    QCOMPARE(cases_.size(), 162);
    // Every row has its own output.
    QSet<QString> names;
    for (const PresetCase& k : cases_) names.insert(f_->lvFiles->cell(k.row, joblist::kColOutputName));
    // A set keeps a duplicate only once, so 162 names means no two rows write the same output
    // file.
    QCOMPARE(names.size(), 162);

    QElapsedTimer timer;
    timer.start();
    f_->bsSkinButton2->click();
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), kRunTimeout);
    // Turns the elapsed milliseconds into seconds with one decimal: 123456 ms gives "123.5".
    figures_ = QString("run of 162 tasks took %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    // Logs every message the run showed, so unexpected dialogs appear in the output.
    for (const auto& m : fixture_->dialogs.messages) qInfo("shown: %s", qPrintable(m.text));
  }

  void cleanupTestCase() {
    // played_ and standard_ count only rows whose checks all passed, because a failing check
    // returns before the increment.
    qInfo("%s; %d of %d outputs play; %d of 10 disc presets give their standard", qPrintable(figures_), played_,
          static_cast<int>(cases_.size()), standard_);
    fixture_.reset();
  }

  void outputPlays_data() {
    QTest::addColumn<int>("index");
    // Rows are named by preset id, so a failure names its preset.
    for (int i = 0; i < cases_.size(); ++i) QTest::addRow("%d", cases_[i].presetId) << i;
  }
  void outputPlays() {
    QFETCH(int, index);
    const PresetCase& k = cases_[index];
    const QString output =
        QDir(f_->settings().outputFolder()).filePath(f_->lvFiles->cell(k.row, joblist::kColOutputName));
    // A task that did not reach "100%" fails here, before its output is decoded.
    QCOMPARE(f_->lvFiles->cell(k.row, joblist::kColProgress), QString("100%"));
    const Played p = Play(output);
    QVERIFY2(p.opened && p.error.isEmpty(), qPrintable(output + ": " + p.error));
    // Every preset, audio-only or not, must produce decodable sound.
    QVERIFY2(p.audioFrames > 0, qPrintable(output));
    if (k.audioOnly) {
      // Audio-only presets must leave out the video stream altogether.
      QVERIFY2(p.videoCodec.isEmpty(), qPrintable(p.videoCodec));
    } else {
      // 5 s of picture: at least one frame a second whatever the rate chosen.
      QVERIFY2(p.videoFrames >= 5, qPrintable(QString::number(p.videoFrames)));
    }
    ++played_;
  }

  // The disc presets follow their standard, whatever the lists showed when the file was added.
  void discOutputsFollowTheirStandard_data() {
    QTest::addColumn<int>("index");
    // Only presets with a target get a row, and the row name adds the target and the norm.
    for (int i = 0; i < cases_.size(); ++i)
      if (!cases_[i].target.isEmpty())
        QTest::addRow("%d %s %s", cases_[i].presetId, qPrintable(cases_[i].target), qPrintable(cases_[i].norm)) << i;
  }
  void discOutputsFollowTheirStandard() {
    QFETCH(int, index);
    const PresetCase& k = cases_[index];
    // Any norm other than exactly "PAL" is held to the 480-line, 30000/1001 standard.
    const bool pal = k.norm == "PAL";
    struct Standard {
      QString video;
      int width, height;
      QString audio;
      int sampleRate;
    };
    // vcd means MPEG-1 at 352 wide with MP2 at 44.1 kHz; svcd means MPEG-2 at 480 wide with MP2;
    // any other target means MPEG-2 at 720 wide with AC-3 at 48 kHz. The height is 288 or 576 for
    // PAL and 240 or 480 otherwise.
    const Standard standard = k.target == "vcd"    ? Standard{"mpeg1video", 352, pal ? 288 : 240, "mp2", 44100}
                              : k.target == "svcd" ? Standard{"mpeg2video", 480, pal ? 576 : 480, "mp2", 44100}
                                                   : Standard{"mpeg2video", 720, pal ? 576 : 480, "ac3", 48000};
    const AVRational rate = pal ? AVRational{25, 1} : AVRational{30000, 1001};
    const QString output =
        QDir(f_->settings().outputFolder()).filePath(f_->lvFiles->cell(k.row, joblist::kColOutputName));
    const Played p = Play(output);
    QVERIFY2(p.opened, qPrintable(output));
    // Both sides go into one string, so a mismatch shows every field at once in the comparison.
    const QString got = QString("%1 %2x%3 %4/%5 fps, %6 %7 Hz")
                            .arg(p.videoCodec)
                            .arg(p.width)
                            .arg(p.height)
                            .arg(p.frameRate.num)
                            .arg(p.frameRate.den)
                            .arg(p.audioCodec)
                            .arg(p.sampleRate);
    const QString wanted = QString("%1 %2x%3 %4/%5 fps, %6 %7 Hz")
                               .arg(standard.video)
                               .arg(standard.width)
                               .arg(standard.height)
                               .arg(rate.num)
                               .arg(rate.den)
                               .arg(standard.audio)
                               .arg(standard.sampleRate);
    QCOMPARE(got, wanted);
    ++standard_;
  }
};

QTEST_MAIN(TestAllPresetsRun)
#include "tst_all_presets_run.moc"
