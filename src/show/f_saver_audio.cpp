// The music playlist: the tracks play one after another in a loop, each
// played by a player of its own, with a pause of its own after it. A track
// is read where it lies in the package, as it plays; where the devices play
// files only (Windows), it is copied out into a temporary file first. The user may mute the music
// for this screen saver. A track that no device can play is skipped: its
// pause follows and then the next track, and the reason is reported once.

#include <cctype>
#include <string>

#include "platform/file.h"
#include "show/f_saver.h"
#include "show/f_saver_internal.h"
#include "show/format/keys.h"
#include "show/package.h"
#include "show/thdtimer.h"
#include "vcl/MPlayer.h"
#include "vcl/Registry.h"

namespace {

// The track's name: this stem and the extension of its source file name;
// its temporary file, where it needs one, has that name in the private
// temporary directory. Each track replaces the previous one's file.
constexpr const char* kTrackStem = "track";
// Only the last characters of AudioFile{n} name the track's type.
constexpr size_t kExtensionLength = 4;

std::string TempFilePath(const std::string& name) {
  const std::string& dir = platform::PrivateTempDir();
  if (dir.empty()) throw EFCreateError(FormatText(vcltext::kFCreateError, name));
  return dir + platform::PathSeparator() + name;
}

}  // namespace

bool FileTypeExtension(const std::string& sourceName, std::string& extension) {
  extension = sourceName.size() <= kExtensionLength
                  ? sourceName
                  : sourceName.substr(sourceName.size() - kExtensionLength);
  size_t first = extension.empty() || extension[0] != '.' ? 0 : 1;
  if (first == extension.size()) return false;
  for (size_t i = first; i < extension.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(extension[i]))) return false;
  }
  if (first == 0) extension = std::string(".") + extension;
  return true;
}

void TSaverForm::RunAudio(TComponent*) {
  if (OpenSaverKey()) {
    Show.PlayMusic = !Show.SaverRegistry->ReadBool("AudioMute");
    CloseSaverKey();
  }
  if (!Show.PlayMusic) return;
  AudioTimer->SetEnabled(false);
  Show.AudioPlayer = new TMediaPlayer(this);
  Show.AudioPlayer->SetVisible(false);
  Show.AudioPlayer->SetOnNotify([this](TComponent* sender) { StopAudio(sender); });

  const std::string sourceName =
      ReadValue(SettingsList(), IndexedKey(format::key::AudioFile, Show.TrackIndex));
  std::string extension;
  if (!FileTypeExtension(sourceName, extension)) {
    SkipTrack("its file name \"" + sourceName + "\" does not end in a file extension of letters and digits");
    return;
  }
  const std::string pointerKey = IndexedKey(format::key::AudioPointer, Show.TrackIndex);
  const std::string countKey = IndexedKey(format::key::AudioCount, Show.TrackIndex);
  if (TMediaPlayer::PlaysViews()) {
    // The track's name is what its file would be named: its extension
    // chooses the device.
    const TPackagePlace place = Show.Package->Place(pointerKey, countKey);
    Show.AudioPlayer->SetFileName(kTrackStem + extension);
    Show.AudioPlayer->SetFileView(platform::FileViewPart(Show.Package->PackageFile, place.Offset, place.Length));
    try {
      Show.AudioPlayer->Open();
      Show.AudioPlayer->Play();
    } catch (const EMCIDeviceError& e) {
      SkipTrack(e.Message());
    }
    return;
  }
  DeleteTempFile(Show.TrackPath);
  Show.TrackPath = TempFilePath(kTrackStem + extension);
  platform::RegisterTempFile(Show.TrackPath);
  try {
    // Errors of the package (a missing number, an offset past the end)
    // travel on as they are; only the device's refusal skips the track.
    Show.Package->ExtractToFile(pointerKey, countKey, Show.TrackPath);
    Show.AudioPlayer->SetFileName(Show.TrackPath);
    Show.AudioPlayer->Open();
    Show.AudioPlayer->Play();
  } catch (const EMCIDeviceError& e) {
    // StopAudio frees the player first, then deletes the file.
    SkipTrack(e.Message());
  } catch (...) {
    // No device holds the file: it goes at once.
    DeleteTempFile(Show.TrackPath);
    throw;
  }
}

void TSaverForm::SkipTrack(const std::string& reason) {
  ReportMediaProblemOnce(Show.ReportedMedia, "The music track " + std::to_string(Show.TrackIndex), reason);
  // As if the track had ended at once: its pause, then the next one.
  StopAudio(this);
}

void TSaverForm::StopAudio(TComponent*) {
  if (Show.AudioPlayer != nullptr) {
    // Freeing the player closes its device, which releases the file.
    delete Show.AudioPlayer;
    Show.AudioPlayer = nullptr;
    DeleteTempFile(Show.TrackPath);
  }
  const int64_t pauseMs =
      int64_t{ReadNumber(SettingsList(), IndexedKey(format::key::TimeBetweenTracks, Show.TrackIndex))} *
          1000 +
      kTrackGapMs;
  AudioTimer->SetInterval(Low16(pauseMs));
  ++Show.TrackIndex;
  if (Show.TrackIndex == Show.TrackCount) Show.TrackIndex = 0;
  AudioTimer->SetEnabled(true);
}
