// The video clip: one AVI clip from the package, looping without end in a
// panel of fixed size over the background. The panel stands still, placed
// relative to the screen centre, or travels along a motion path on its own
// timer. A clip that no device can play is skipped: its panel stays
// hidden, the reason is reported once, and the show goes on.

#include <string>

#include "platform/file.h"
#include "show/f_saver.h"
#include "show/f_saver_internal.h"
#include "show/format/keys.h"
#include "show/motion_settings.h"
#include "show/package.h"
#include "show/size_limits.h"
#include "show/thdtimer.h"
#include "vcl/ExtCtrls.h"
#include "vcl/MPlayer.h"
#include "vcl/Registry.h"

namespace {

// The clip's temporary file in the private temporary directory: an AVI
// file unless the package names the clip's type in "VideoType" (".mp4"),
// which the system's device mapping then goes by.
constexpr const char* kVideoFileName = "video.avi";
constexpr const char* kVideoStem = "video";

std::string VideoFileName(const TStringList& settings) {
  const std::string type = ReadValue(settings, format::key::VideoType);
  std::string extension;
  if (type.empty() || !FileTypeExtension(type, extension)) return kVideoFileName;
  return kVideoStem + extension;
}

}  // namespace

void TSaverForm::InitializeVideo() {
  const TStringList& settings = SettingsList();
  TMotionSettings motion = ReadMotionSettings(settings, VideoMotionKeys());

  // The dialog stores the video's speed and steps as option entry 0.
  if (OpenSaverKey()) {
    ReadUserMotion(*Show.SaverRegistry, 0, motion);
    CloseSaverKey();
  }

  // With Scale = "screen" the numbers are the reference screen's.
  const TScreenScale scale = ReadScreenScale(settings, Show.ScreenWidth, Show.ScreenHeight);
  scale.ScaleSpeeds(motion);
  Show.VideoWidth = scale.X(ReadNumber(settings, format::key::VidHSize));
  Show.VideoHeight = scale.Y(ReadNumber(settings, format::key::VidVSize));
  Show.VideoLeft = scale.X(ReadNumber(settings, format::key::VidPosX));
  Show.VideoTop = scale.Y(ReadNumber(settings, format::key::VidPosY));
  // The panel and the device's frames have this size.
  CheckDrawnSide(format::key::VidHSize, Show.VideoWidth, Show.ScreenWidth);
  CheckDrawnSide(format::key::VidVSize, Show.VideoHeight, Show.ScreenHeight);

  SetUpVideoMotion(Show.VideoMotion, motion, Show.ScreenWidth, Show.ScreenHeight, Show.VideoWidth, Show.VideoHeight);

  VideoPlayer->SetVisible(false);
  VideoPlayer->SetOnNotify([this](TComponent* sender) { LoopVideo(sender); });

  const std::string& dir = platform::PrivateTempDir();
  const std::string fileName = VideoFileName(settings);
  if (dir.empty()) throw EFCreateError(FormatText(vcltext::kFCreateError, fileName));
  DeleteTempFile(Show.VideoPath);
  Show.VideoPath = dir + platform::PathSeparator() + fileName;
  platform::RegisterTempFile(Show.VideoPath);
  try {
    // Errors of the package travel on as they are; only the device's
    // refusal hides the clip.
    Show.Package->ExtractToFile(format::key::VideoPointer, format::key::VideoCount, Show.VideoPath);
    VideoPlayer->SetFileName(Show.VideoPath);
    VideoPlayer->Open();
    VideoPlayer->SetDisplayRect(Rect(0, 0, Show.VideoWidth, Show.VideoHeight));
    VideoPanel->SetBounds(VideoPanel->Left(), VideoPanel->Top(), Show.VideoWidth, Show.VideoHeight);
    VideoPlayer->Play();
  } catch (const EMCIDeviceError& e) {
    SkipVideo(e.Message());
    return;
  } catch (...) {
    // No device holds the file: it goes at once.
    DeleteTempFile(Show.VideoPath);
    throw;
  }

  Show.VideoLeft = ClampToInt32(int64_t{Show.VideoLeft} + (Show.ScreenWidth / 2 - Show.VideoWidth / 2));
  Show.VideoTop = ClampToInt32(int64_t{Show.VideoTop} + (Show.ScreenHeight / 2 - Show.VideoHeight / 2));
  VideoPanel->SetBounds(Show.VideoLeft, Show.VideoTop, Show.VideoWidth, Show.VideoHeight);
  VideoPanel->SetVisible(true);

  // The clip's file stays while the player holds it; FormDestroy deletes it.
  VideoTimer->SetInterval(Low16(motion.StepInterval));
  if (motion.Mode != mmNone) VideoTimer->SetEnabled(true);
}

void TSaverForm::SkipVideo(const std::string& reason) {
  ReportMediaProblemOnce(Show.ReportedMedia, "The video clip", reason);
  VideoTimer->SetEnabled(false);
  VideoPanel->SetVisible(false);
  VideoPlayer->Close();
  DeleteTempFile(Show.VideoPath);
}

void TSaverForm::LoopVideo(TComponent*) {
  // A device that gave up would only fail again at once.
  if (VideoPlayer->NotifyValue() == nvFailure) {
    SkipVideo("the device could not go on playing it");
    return;
  }
  // The player rewinds by itself when it stands at the end.
  try {
    VideoPlayer->Play();
  } catch (const EMCIDeviceError& e) {
    SkipVideo(e.Message());
  }
}

void TSaverForm::VideoTimerTimer(TComponent*) {
  Show.VideoMotion.Step();
  VideoPanel->SetBounds(Show.VideoMotion.X, Show.VideoMotion.Y, VideoPanel->Width(), VideoPanel->Height());
  // Where the panel was, the frame shows again.
  Show.FrameChanged = true;
}
