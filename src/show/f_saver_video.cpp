// The video clip: one AVI clip from the package, looping without end in a
// panel of fixed size over the background. The panel stands still, placed
// relative to the screen centre, or travels along a motion path on its own
// timer. A clip that no device can play is skipped: its panel stays
// hidden, the reason is reported once, and the show goes on.

#include <string>

#include "platform/file.h"
#include "show/f_saver.h"
#include "show/f_saver_internal.h"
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
  const std::string type = ReadValue(settings, "VideoType");
  std::string extension;
  if (type.empty() || !FileTypeExtension(type, extension)) return kVideoFileName;
  return kVideoStem + extension;
}
// The path sizes are given in a reference area of this size; the video
// scales them by whole screen multiples.
constexpr int32_t kReferenceWidth = 281;
constexpr int32_t kReferenceHeight = 193;

}  // namespace

void TSaverForm::InitializeVideo() {
  const TStringList& settings = SettingsList();
  const int32_t mode = ReadNumber(settings, "VidEffect");
  const int32_t v1 = ReadNumber(settings, "VidOption1");
  const int32_t v2 = ReadNumber(settings, "VidOption2");
  int32_t v3 = ReadNumber(settings, "VidOption3");
  int32_t v4 = ReadNumber(settings, "VidOption4");
  const int32_t v5 = ReadNumber(settings, "VidOption5");
  ReadNumber(settings, "VidOption6");  // read, without effect
  ReadNumber(settings, "VidOption7");  // read, without effect
  int32_t v8 = ReadNumber(settings, "VidOption8");
  const bool f10 = ReadFlag(settings, "VidOption10");
  const bool f11 = ReadFlag(settings, "VidOption11");
  const bool f12 = ReadFlag(settings, "VidOption12");
  ReadFlag(settings, "VidOption13");  // read, without effect

  // The dialog stores the video's speed and steps as option entry 0.
  if (OpenSaverKey()) {
    v3 = Show.SaverRegistry->ReadInteger("Option3Logo0");
    v4 = Show.SaverRegistry->ReadInteger("Option4Logo0");
    v8 = Show.SaverRegistry->ReadInteger("Option8Logo0");
    CloseSaverKey();
  }

  Show.VideoWidth = ReadNumber(settings, "VidHSize");
  Show.VideoHeight = ReadNumber(settings, "VidVSize");
  Show.VideoLeft = ReadNumber(settings, "VidPosX");
  Show.VideoTop = ReadNumber(settings, "VidPosY");
  // The panel and the device's frames have this size.
  CheckDrawnSide("VidHSize", Show.VideoWidth, Show.ScreenWidth);
  CheckDrawnSide("VidVSize", Show.VideoHeight, Show.ScreenHeight);

  Show.VideoMotion.SetArea(Show.ScreenWidth, Show.ScreenHeight);
  Show.VideoMotion.SetObjectSize(Show.VideoWidth, Show.VideoHeight);
  Show.VideoMotion.SetMode(mode);
  // The line comes before the flags: it is prepared with the motion's
  // initial direction whatever the flags say.
  Show.VideoMotion.SetLine(v1, v2);
  Show.VideoMotion.SetRadii(ClampToInt32(int64_t{Show.ScreenWidth / kReferenceWidth} * v1),
                       ClampToInt32(int64_t{Show.ScreenHeight / kReferenceHeight} * v2));
  float s1 = static_cast<float>(v3);
  float s2 = static_cast<float>(v4);
  const float s3 = static_cast<float>(v5);
  if (mode == mmLissajous) {
    s1 = s1 * 0.1f;
    s2 = s2 * 0.1f;
  } else if (mode == mmBall) {
    s2 = s2 * 0.1f;
  }
  Show.VideoMotion.SetSpeeds(s1, s2, s3);
  Show.VideoMotion.SetFlags(f10, f11, f12);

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
    Show.Package->ExtractToFile("VideoPointer", "VideoCount", Show.VideoPath);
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
  VideoTimer->SetInterval(Low16(v8));
  if (mode != mmNone) VideoTimer->SetEnabled(true);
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
