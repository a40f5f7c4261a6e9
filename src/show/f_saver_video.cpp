// The video clip: one AVI clip from the package, looping without end in a
// panel of fixed size over the background. The panel stands still, placed
// relative to the screen centre, or travels along a motion path on its own
// timer. A clip that no device can play is skipped: its panel stays
// hidden, the reason is reported once, and the show goes on.

#include <string>

#include "platform/file.h"
#include "show/f_saver.h"
#include "show/f_saver_internal.h"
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

std::string VideoFileName() {
  const std::string type = ReadValue(SettingsList(), "VideoType");
  std::string extension;
  if (type.empty() || !FileTypeExtension(type, extension)) return kVideoFileName;
  return kVideoStem + extension;
}
std::string VideoPath;

}  // namespace

void DeleteVideoFile() {
  if (VideoPath.empty()) return;
  platform::DeleteFile(VideoPath);
  VideoPath.clear();
}

void TSaverForm::InitializeVideo() {
  const TStringList& settings = SettingsList();
  TMotionSettings motion = ReadMotionSettings(settings, VideoMotionKeys());

  // The dialog stores the video's speed and steps as option entry 0.
  if (OpenSaverKey()) {
    ReadUserMotion(*SaverRegistry, 0, motion);
    CloseSaverKey();
  }

  VideoWidth = ReadNumber(settings, "VidHSize");
  VideoHeight = ReadNumber(settings, "VidVSize");
  VideoLeft = ReadNumber(settings, "VidPosX");
  VideoTop = ReadNumber(settings, "VidPosY");
  // The panel and the device's frames have this size.
  CheckDrawnSide("VidHSize", VideoWidth, ScreenWidth);
  CheckDrawnSide("VidVSize", VideoHeight, ScreenHeight);

  VideoMotion.SetArea(ScreenWidth, ScreenHeight);
  VideoMotion.SetObjectSize(VideoWidth, VideoHeight);
  VideoMotion.SetMode(motion.Mode);
  // The line comes before the flags: it is prepared with the motion's
  // initial direction whatever the flags say.
  VideoMotion.SetLine(motion.PathX, motion.PathY);
  // The video scales the path by whole multiples of the reference area.
  VideoMotion.SetRadii(ClampToInt32(int64_t{ScreenWidth / kReferenceWidth} * motion.PathX),
                       ClampToInt32(int64_t{ScreenHeight / kReferenceHeight} * motion.PathY));
  SetMotionSpeeds(VideoMotion, motion);
  VideoMotion.SetFlags(motion.Flag1, motion.Flag2, motion.Flag3);

  VideoPlayer->SetVisible(false);
  VideoPlayer->SetOnNotify([this](TComponent* sender) { LoopVideo(sender); });

  const std::string& dir = platform::PrivateTempDir();
  const std::string fileName = VideoFileName();
  if (dir.empty()) throw EFCreateError(FormatText(vcltext::kFCreateError, fileName));
  DeleteVideoFile();
  VideoPath = dir + platform::PathSeparator() + fileName;
  platform::RegisterTempFile(VideoPath);
  try {
    // Errors of the package travel on as they are; only the device's
    // refusal hides the clip.
    Package->ExtractToFile("VideoPointer", "VideoCount", VideoPath);
    VideoPlayer->SetFileName(VideoPath);
    VideoPlayer->Open();
    VideoPlayer->SetDisplayRect(Rect(0, 0, VideoWidth, VideoHeight));
    VideoPanel->SetBounds(VideoPanel->Left(), VideoPanel->Top(), VideoWidth, VideoHeight);
    VideoPlayer->Play();
  } catch (const EMCIDeviceError& e) {
    SkipVideo(e.Message());
    return;
  } catch (...) {
    // No device holds the file: it goes at once.
    DeleteVideoFile();
    throw;
  }

  VideoLeft = ClampToInt32(int64_t{VideoLeft} + (ScreenWidth / 2 - VideoWidth / 2));
  VideoTop = ClampToInt32(int64_t{VideoTop} + (ScreenHeight / 2 - VideoHeight / 2));
  VideoPanel->SetBounds(VideoLeft, VideoTop, VideoWidth, VideoHeight);
  VideoPanel->SetVisible(true);

  // The clip's file stays while the player holds it; FormDestroy deletes it.
  VideoTimer->SetInterval(Low16(motion.StepInterval));
  if (motion.Mode != mmNone) VideoTimer->SetEnabled(true);
}

void TSaverForm::SkipVideo(const std::string& reason) {
  ReportMediaProblemOnce("The video clip", reason);
  VideoTimer->SetEnabled(false);
  VideoPanel->SetVisible(false);
  VideoPlayer->Close();
  DeleteVideoFile();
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
  VideoMotion.Step();
  VideoPanel->SetBounds(VideoMotion.X, VideoMotion.Y, VideoPanel->Width(), VideoPanel->Height());
  // Where the panel was, the frame shows again.
  FrameChanged = true;
}
