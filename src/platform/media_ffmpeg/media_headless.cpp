#include "platform/media_ffmpeg/media_headless.h"

#include <algorithm>
#include <string>

#include "platform/loop.h"
#include "platform/media_ffmpeg/media_files.h"
#include "platform/media_ffmpeg/media_probe.h"
#include "platform/media_ffmpeg/media_video_decoder.h"

namespace platform {
namespace {

int64_t RoundToMs(int64_t us) { return (us + 500) / 1000; }

// One open file. Playing is a stretch of loop time: from playStart_ the
// position runs from startPosition_ up to the length, where the end timer
// finishes the play.
class HeadlessDevice final : public MediaDevice {
 public:
  HeadlessDevice(Platform& p, EventLoop& loop, MediaKind kind, int64_t lengthUs, int64_t usPerFrame,
                 std::unique_ptr<VideoDecoder> video, std::vector<MediaPlay>* plays, MediaPlay recorded)
      : platform_(p),
        loop_(loop),
        kind_(kind),
        lengthUs_(lengthUs),
        lengthMs_(RoundToMs(lengthUs)),
        usPerFrame_(usPerFrame),
        video_(std::move(video)),
        plays_(plays),
        recorded_(std::move(recorded)) {
    if (video_) rect_ = {0, 0, video_->Width(), video_->Height()};
  }

  ~HeadlessDevice() override {
    *alive_ = false;  // notifications already posted are dropped
    StopTimers();
    RecordEnd();
  }

  MediaKind Kind() const override { return kind_; }
  int64_t LengthMs() const override { return lengthMs_; }
  bool Playing() const override { return playing_; }

  int64_t PositionMs() const override {
    if (!playing_) return position_;
    return std::min(lengthMs_, startPosition_ + (Now() - playStart_));
  }

  bool Play(EndHandler onEnd, std::string& /*error*/) override {
    if (playing_) EndPlay(MediaEnd::kSuperseded);
    if (position_ >= lengthMs_) position_ = 0;  // a device at the end rewinds
    playing_ = true;
    playStart_ = Now();
    startPosition_ = position_;
    onEnd_ = std::move(onEnd);
    RecordStart();
    endTimer_ = loop_.StartTimer(playStart_ + (lengthMs_ - position_), 0, [this] { Finished(); });
    ShowFrame();
    ScheduleFrame();
    return true;
  }

  void Stop() override {
    if (!playing_) return;
    EndPlay(MediaEnd::kAborted);
    ShowFrame();
  }

  void SetDisplay(WindowHandle panel) override {
    display_ = panel;
    shownSerial_ = 0;
    ShowFrame();
  }

  void SetDisplayRect(const MediaRect& rect) override {
    if (!video_) return;
    rect_ = rect;
    shownSerial_ = 0;
    ShowFrame();
  }

  MediaRect DisplayRect() const override { return rect_; }

  bool CurrentFrame(VideoFrame& frame) override {
    if (!video_ || rect_.width <= 0 || rect_.height <= 0) return false;
    video_->SeekTo(PositionMs() * 1000);
    return video_->Frame(rect_.width, rect_.height, frame);
  }

 private:
  int64_t Now() const { return loop_.GetClock().NowMs(); }

  // The play log: an entry when a play starts, its end time when it ends.
  void RecordStart() {
    if (plays_ == nullptr) return;
    recorded_.startMs = playStart_;
    recorded_.fromMs = startPosition_;
    plays_->push_back(recorded_);
    recordIndex_ = plays_->size() - 1;
  }
  void RecordEnd() {
    if (plays_ == nullptr || recordIndex_ == kNotRecording) return;
    (*plays_)[recordIndex_].endMs = Now();
    recordIndex_ = kNotRecording;
  }

  void StopTimers() {
    if (endTimer_ != 0) loop_.StopTimer(endTimer_);
    if (frameTimer_ != 0) loop_.StopTimer(frameTimer_);
    endTimer_ = frameTimer_ = 0;
  }

  // Ends the running play before its end; its notification follows from
  // the loop, unless the device is gone by then.
  void EndPlay(MediaEnd reason) {
    position_ = PositionMs();
    playing_ = false;
    RecordEnd();
    StopTimers();
    EndHandler handler = std::move(onEnd_);
    onEnd_ = nullptr;
    if (handler) {
      loop_.Post([alive = alive_, handler = std::move(handler), reason] {
        if (*alive) handler(reason);
      });
    }
  }

  // The end timer: runs from the loop, so the handler may destroy us.
  void Finished() {
    endTimer_ = 0;
    position_ = lengthMs_;
    playing_ = false;
    RecordEnd();
    StopTimers();
    ShowFrame();
    EndHandler handler = std::move(onEnd_);
    onEnd_ = nullptr;
    if (handler) handler(MediaEnd::kSuccessful);  // nothing of this object is used after it
  }

  // Sets the timer for the next frame boundary while playing a clip.
  void ScheduleFrame() {
    if (!video_ || !playing_ || frameTimer_ != 0) return;
    int64_t nextUs = (PositionMs() * 1000 / usPerFrame_ + 1) * usPerFrame_;
    if (nextUs >= lengthUs_) return;  // the end timer shows the last frame
    int64_t nextMs = (nextUs + 999) / 1000;
    frameTimer_ = loop_.StartTimer(playStart_ + (nextMs - startPosition_), 0, [this] {
      frameTimer_ = 0;
      ShowFrame();
      ScheduleFrame();
    });
  }

  // Hands the frame for the position to the display panel, when it changed.
  void ShowFrame() {
    if (!video_ || display_ == 0 || platform_.display == nullptr) return;
    VideoPanel* panel = platform_.display->FindVideoPanel(display_);
    VideoFrame frame;
    if (panel == nullptr || !CurrentFrame(frame) || frame.serial == shownSerial_) return;
    panel->ShowVideoFrame(frame.pixels, frame.width, frame.height, frame.stride);
    shownSerial_ = frame.serial;
  }

  Platform& platform_;
  EventLoop& loop_;
  const MediaKind kind_;
  const int64_t lengthUs_;
  const int64_t lengthMs_;
  const int64_t usPerFrame_;
  std::unique_ptr<VideoDecoder> video_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  static constexpr size_t kNotRecording = static_cast<size_t>(-1);
  std::vector<MediaPlay>* plays_;
  MediaPlay recorded_;  // the entry each play appends, without its times
  size_t recordIndex_ = kNotRecording;

  bool playing_ = false;
  int64_t position_ = 0;       // while stopped
  int64_t playStart_ = 0;      // loop time when the play began
  int64_t startPosition_ = 0;  // position when the play began
  EndHandler onEnd_;
  EventLoop::TimerId endTimer_ = 0;
  EventLoop::TimerId frameTimer_ = 0;

  WindowHandle display_ = 0;
  MediaRect rect_;
  uint64_t shownSerial_ = 0;
};

}  // namespace

bool ReadMediaFile(const std::string& fileName, MediaFileFacts& facts, std::unique_ptr<VideoDecoder>* video,
                   std::string& error, const std::shared_ptr<const FileView>& view) {
  auto source = view ? ViewMediaSource(view) : OpenMediaSource(fileName);
  if (!source) {
    error = "Cannot open the media file " + fileName;
    return false;
  }
  std::string reason;
  std::unique_ptr<VideoDecoder> decoder;
  MediaKind kind = MediaKind::kWaveAudio;
  bool ok = false;
  // MIDI, wave and plain AVI files by their own readers; an AVI those do
  // not take (another codec's index, no RIFF at all), and every other
  // extension, as FFmpeg reads it.
  const bool named = MediaKindForFile(fileName, kind);
  bool probe = !named;
  if (probe) {
    // A MIDI file under another name (".midi", ".kar"): FFmpeg has no
    // reader for it.
    std::string unused;
    if (ReadMidiDuration(*source, facts.lengthUs, unused)) {
      kind = MediaKind::kSequencer;
      probe = false;
      ok = true;
    }
  } else {
    switch (kind) {
      case MediaKind::kSequencer:
        ok = ReadMidiDuration(*source, facts.lengthUs, reason);
        break;
      case MediaKind::kWaveAudio:
        ok = ReadWaveDuration(*source, facts.lengthUs, reason);
        break;
      case MediaKind::kVideo: {
        AviMainHeader header;
        if (ReadAviMainHeader(*source, header, reason)) {
          facts.lengthUs = header.DurationUs();
          facts.usPerFrame = header.usPerFrame;
          decoder = std::make_unique<VideoDecoder>();
          ok = decoder->Open(fileName, facts.usPerFrame, reason, view);
        }
        probe = !ok;
        break;
      }
    }
  }
  if (probe) {
    const std::string ownReason = reason;
    ProbedMedia media;
    ok = ProbeMedia(fileName, media, reason, view);
    if (ok && named && kind == MediaKind::kVideo && !media.video) {
      ok = false;
      reason = "the clip has no video stream";
    } else if (ok && media.video && media.durationUs < kMinClipDurationUs) {
      // The same bound as an AVI file's own header.
      ok = false;
      reason = ClipTooShortReason(media.durationUs);
    } else if (ok) {
      kind = media.video ? MediaKind::kVideo : MediaKind::kWaveAudio;
      facts.lengthUs = media.durationUs;
      facts.usPerFrame = media.usPerFrame;
      decoder.reset();
      if (media.video) {
        decoder = std::make_unique<VideoDecoder>();
        ok = decoder->Open(fileName, facts.usPerFrame, reason, view);
      }
    } else if (!ownReason.empty()) {
      reason = ownReason;  // an AVI file: its reader says best what is wrong
    }
  }
  if (!ok) {
    error = "Cannot play the media file " + fileName + ": " + reason;
    return false;
  }
  facts.kind = kind;
  if (video != nullptr) *video = std::move(decoder);
  return true;
}

std::unique_ptr<MediaDevice> HeadlessMedia::Open(const std::string& fileName, std::string& error) {
  return OpenNamed(fileName, nullptr, error);
}

std::unique_ptr<MediaDevice> HeadlessMedia::OpenView(const std::string& name, std::shared_ptr<const FileView> file,
                                                     std::string& error) {
  if (!file) {
    error = "Cannot open the media file " + name;
    return nullptr;
  }
  return OpenNamed(name, std::move(file), error);
}

std::unique_ptr<MediaDevice> HeadlessMedia::OpenNamed(const std::string& fileName, std::shared_ptr<const FileView> view,
                                                     std::string& error) {
  if (platform_.loop == nullptr) {
    error = "The media devices have no event loop to play " + fileName + " in";
    return nullptr;
  }
  MediaFileFacts facts;
  std::unique_ptr<VideoDecoder> video;
  if (!ReadMediaFile(fileName, facts, &video, error, view)) return nullptr;
  const MediaKind kind = facts.kind;
  // The sound a show plays is recorded with the file's bytes as they were
  // when opened: a show that plays a file of its own deletes it while it
  // plays; a view is held as it is.
  MediaPlay recorded;
  if (plays_ != nullptr && kind != MediaKind::kVideo) {
    std::shared_ptr<const FileView> file = view ? std::move(view) : OpenFileView(fileName);
    if (!file) {
      error = "Cannot open the media file " + fileName;
      return nullptr;
    }
    recorded.kind = kind;
    recorded.fileName = fileName;
    recorded.file = std::move(file);
  }
  return std::make_unique<HeadlessDevice>(platform_, *platform_.loop, kind, facts.lengthUs, facts.usPerFrame,
                                          std::move(video), kind != MediaKind::kVideo ? plays_ : nullptr,
                                          std::move(recorded));
}

}  // namespace platform
