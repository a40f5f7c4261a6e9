#include "platform/host_sdl_gtk/host_media.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/media_ffmpeg/media_headless.h"
#include "platform/loop.h"
#include "platform/sound_font.h"

namespace platform {
namespace {

// The mixer plays one music at a time; its finished hook names no music.
// Each play gets a number, and the hook posts the number that was playing,
// so a late notification of an earlier play is recognised and dropped.
std::atomic<uint64_t> gPlayingSerial{0};
EventLoop* gHookLoop = nullptr;
class MixerDevice;
MixerDevice* gCurrent = nullptr;  // main thread only
uint64_t gNextSerial = 0;        // main thread only

void OnMusicFinished();

class MixerDevice final : public MediaDevice {
 public:
  MixerDevice(EventLoop& loop, Mix_Music* music, std::unique_ptr<MediaDevice> timing, MediaKind kind)
      : loop_(loop), music_(music), timing_(std::move(timing)), kind_(kind) {}

  ~MixerDevice() override {
    if (gCurrent == this) {
      gCurrent = nullptr;
      gPlayingSerial = 0;
      Mix_HaltMusic();
    }
    Mix_FreeMusic(music_);
  }

  MediaKind Kind() const override { return kind_; }
  int64_t LengthMs() const override { return timing_->LengthMs(); }
  int64_t PositionMs() const override { return playing_ ? timing_->PositionMs() : position_; }
  bool Playing() const override { return playing_; }

  bool Play(EndHandler onEnd, std::string& error) override {
    if (playing_) End(MediaEnd::kSuperseded, true);
    if (gCurrent != nullptr && gCurrent != this) gCurrent->End(MediaEnd::kSuperseded, true);
    serial_ = ++gNextSerial;
    gPlayingSerial = serial_;
    gCurrent = this;
    if (Mix_PlayMusic(music_, 1) != 0) {
      gCurrent = nullptr;
      gPlayingSerial = 0;
      error = std::string("The music cannot be played: ") + Mix_GetError();
      return false;
    }
    // The timing device keeps the position; its own end is not used.
    std::string unused;
    timing_->Play(nullptr, unused);
    playing_ = true;
    onEnd_ = std::move(onEnd);
    return true;
  }

  void Stop() override {
    if (playing_) End(MediaEnd::kAborted, true);
  }

  // The mixer reached the end of the music (posted from its hook).
  void Finished(uint64_t serial) {
    if (!playing_ || serial != serial_) return;
    End(MediaEnd::kSuccessful, false);
  }

 private:
  void End(MediaEnd reason, bool halt) {
    playing_ = false;
    position_ = reason == MediaEnd::kSuccessful ? LengthMs() : timing_->PositionMs();
    timing_->Stop();
    if (gCurrent == this) {
      gCurrent = nullptr;
      gPlayingSerial = 0;
      if (halt) Mix_HaltMusic();
    }
    EndHandler handler = std::move(onEnd_);
    onEnd_ = nullptr;
    if (!handler) return;
    if (reason == MediaEnd::kSuccessful) {
      handler(reason);  // from the loop already: the handler may free us
    } else {
      loop_.Post([alive = alive_, handler = std::move(handler), reason] {
        if (*alive) handler(reason);
      });
    }
  }

  EventLoop& loop_;
  Mix_Music* music_;
  std::unique_ptr<MediaDevice> timing_;
  MediaKind kind_;
  bool playing_ = false;
  int64_t position_ = 0;
  uint64_t serial_ = 0;
  EndHandler onEnd_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- a music read where it lies ---------------------------------------------

// The mixer reads the music through this on its audio thread as it plays,
// and closes it when the music is freed.
struct ViewStream {
  std::shared_ptr<const FileView> file;
  int64_t at = 0;
};

ViewStream& StreamOf(SDL_RWops* rw) { return *static_cast<ViewStream*>(rw->hidden.unknown.data1); }

Sint64 ViewSize(SDL_RWops* rw) { return StreamOf(rw).file->Size(); }

Sint64 ViewSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  ViewStream& stream = StreamOf(rw);
  const int64_t base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? stream.at : stream.file->Size();
  if (whence != RW_SEEK_SET && whence != RW_SEEK_CUR && whence != RW_SEEK_END) return SDL_SetError("bad seek");
  if (base + offset < 0) return SDL_SetError("seek before the start");
  stream.at = base + offset;
  return stream.at;
}

size_t ViewRead(SDL_RWops* rw, void* buffer, size_t size, size_t count) {
  ViewStream& stream = StreamOf(rw);
  if (size == 0 || count == 0) return 0;
  const int64_t got = stream.file->ReadAt(stream.at, buffer, static_cast<int64_t>(size * count));
  if (got <= 0) return 0;
  stream.at += got;
  return static_cast<size_t>(got) / size;
}

size_t ViewWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int ViewClose(SDL_RWops* rw) {
  delete &StreamOf(rw);
  SDL_FreeRW(rw);
  return 0;
}

SDL_RWops* OpenViewStream(std::shared_ptr<const FileView> file) {
  SDL_RWops* rw = SDL_AllocRW();
  if (rw == nullptr) return nullptr;
  rw->size = &ViewSize;
  rw->seek = &ViewSeek;
  rw->read = &ViewRead;
  rw->write = &ViewWrite;
  rw->close = &ViewClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = new ViewStream{std::move(file), 0};
  return rw;
}

// The music type a name's extension gives, as the mixer guesses it when it
// loads a file by name; MUS_NONE: the mixer tells by the bytes.
Mix_MusicType TypeForName(const std::string& name) {
  struct Named {
    const char* extension;
    Mix_MusicType type;
  };
  static constexpr Named kTypes[] = {
      {"wav", MUS_WAV},  {"mid", MUS_MID},   {"midi", MUS_MID}, {"kar", MUS_MID},  {"ogg", MUS_OGG},
      {"opus", MUS_OPUS}, {"flac", MUS_FLAC}, {"mp3", MUS_MP3},  {"mpg", MUS_MP3},  {"mpeg", MUS_MP3},
      {"mad", MUS_MP3},
  };
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return MUS_NONE;
  const std::string extension = name.substr(dot + 1);
  for (const Named& named : kTypes) {
    if (SDL_strcasecmp(extension.c_str(), named.extension) == 0) return named.type;
  }
  return MUS_NONE;
}

void OnMusicFinished() {
  // Audio thread: only post.
  const uint64_t serial = gPlayingSerial.load();
  if (serial == 0 || gHookLoop == nullptr) return;
  gHookLoop->Post([serial] {
    if (gCurrent != nullptr) gCurrent->Finished(serial);
  });
}

}  // namespace

HostMedia::HostMedia(Platform& p) : platform_(p), timing_(std::make_unique<HeadlessMedia>(p)) {}

HostMedia::~HostMedia() {
  if (audio_ == Audio::kReady) {
    Mix_HookMusicFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  gHookLoop = nullptr;
}

const char* HostMedia::SoundFont() { return SoundFontPath(); }

bool HostMedia::AudioReady() {
  if (audio_ != Audio::kUntried) return audio_ == Audio::kReady;
  audio_ = Audio::kFailed;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "zembra: no audio device (%s); the show goes on without sound\n", SDL_GetError());
    return false;
  }
  // Every format the mixer has a decoder for: MIDI through FluidSynth, MP3,
  // Ogg Vorbis, FLAC, Opus and tracker modules (wave needs none).
  Mix_Init(MIX_INIT_MID | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_OPUS | MIX_INIT_MOD);
  // The mixer ignores the SDL_SOUNDFONTS variable once it has started; the
  // call sets the soundfont for FluidSynth directly.
  Mix_SetSoundFonts(SoundFont());
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) {
    std::fprintf(stderr, "zembra: no audio device (%s); the show goes on without sound\n", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  gHookLoop = platform_.loop;
  Mix_HookMusicFinished(&OnMusicFinished);
  audio_ = Audio::kReady;
  return true;
}

std::unique_ptr<MediaDevice> HostMedia::Open(const std::string& fileName, std::string& error) {
  // The timing device checks the file (kind, header, length) first, so a
  // bad file fails the same way with or without sound.
  std::unique_ptr<MediaDevice> timing = timing_->Open(fileName, error);
  if (!timing || timing->Kind() == MediaKind::kVideo || !AudioReady()) return timing;
  Mix_Music* music = Mix_LoadMUS(fileName.c_str());
  if (music == nullptr) {
    error = "Cannot play the media file " + fileName + ": " + Mix_GetError();
    return nullptr;
  }
  const MediaKind kind = timing->Kind();
  return std::make_unique<MixerDevice>(*platform_.loop, music, std::move(timing), kind);
}

std::unique_ptr<MediaDevice> HostMedia::OpenView(const std::string& name, std::shared_ptr<const FileView> file,
                                                 std::string& error) {
  std::unique_ptr<MediaDevice> timing = timing_->OpenView(name, file, error);
  if (!timing || timing->Kind() == MediaKind::kVideo || !AudioReady()) return timing;
  SDL_RWops* stream = OpenViewStream(std::move(file));
  // The mixer closes the stream with the music, or at once when it fails.
  Mix_Music* music = stream != nullptr ? Mix_LoadMUSType_RW(stream, TypeForName(name), SDL_TRUE) : nullptr;
  if (music == nullptr) {
    error = "Cannot play the media file " + name + ": " + Mix_GetError();
    return nullptr;
  }
  const MediaKind kind = timing->Kind();
  return std::make_unique<MixerDevice>(*platform_.loop, music, std::move(timing), kind);
}

}  // namespace platform
