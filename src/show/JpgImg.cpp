/*
 * Keeps a JPEG's compressed bytes and turns them into the control's bitmap. Loading replaces the
 * bytes and an option setter changes one field; both end in Decompress, which decodes into a BMP
 * file in memory and lets the picture load that.
 */
#include "show/JpgImg.h"

#include "show/JpgImg_decode.h"

// The base's picture is named explicitly because this class hides Picture(); picture_ only refers
// to that bitmap and owns nothing.
TJPEGImage::TJPEGImage(TComponent* owner)
    : TImage(owner),
      jpegData_(std::make_unique<TMemoryStream>()),
      bitmapStream_(std::make_unique<TMemoryStream>()),
      picture_(TImage::Picture()) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetNumOfColors(TNumOfColors value) {
  numOfColors_ = value;
  Decompress();
}

void TJPEGImage::SetDCTMethod(TDCTMethod value) {
  dctMethod_ = value;
  Decompress();
}

void TJPEGImage::SetDither(TDither value) {
  dither_ = value;
  Decompress();
}

bool TJPEGImage::Option(int index) const {
  return index >= 0 && index < 4 && options_[index];
}

void TJPEGImage::SetOption(int index, bool value) {
  if (index < 0 || index >= 4) return;
  options_[index] = value;
  Decompress();
}

void TJPEGImage::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  if (fileName.empty()) {
    jpegData_->Clear();
  } else {
    // Opened first: a file that cannot be opened leaves JPEGData as it was.
    TFileStream file(fileName, TFileMode::fmOpenRead);
    jpegData_->LoadFromStream(file);
  }
  Decompress();
}

void TJPEGImage::LoadFromStream(TStream* stream) {
  if (stream == nullptr) {
    jpegData_->Clear();
  } else {
    jpegData_->LoadFromStream(*stream);
  }
  Decompress();
}

void TJPEGImage::SetDctScale(TDctScale scale, const void* context) {
  dctScale_ = scale;
  dctScaleContext_ = context;
}

// Static, with the control passed as self, so the decoder can take it as a plain function pointer.
// The percentage is stored first because the handler reads it from the control.
void TJPEGImage::ReportProgress(void* self, int percent) {
  auto* control = static_cast<TJPEGImage*>(self);
  control->progressPercent_ = percent;
  if (control->onProgress_) control->onProgress_(control);
}

void TJPEGImage::Decompress() {
  jpegData_->SetPosition(0);
  // With no data the previous picture stays. Ending the loading state does not decode by itself,
  // so Decompress must be called afterwards.
  if (jpegData_->Size() == 0 || loading_) return;

  jpgimg::TDecodeOptions options;
  options.numOfColors = numOfColors_;
  options.dctMethod = dctMethod_;
  options.dither = dither_;
  options.fastProcessing = options_[kFastProcessing];
  options.grayScale = options_[kGrayScale];
  options.noSmooth = options_[kNoSmooth];
  options.onePass = options_[kOnePass];
  options.progressStep = progressStep_;
  if (dctScale_ != nullptr) {
    // Overrides only this decode's copy; numOfColors_ applies again once the scale is removed.
    options.numOfColors = TNumOfColors::TrueColor;
    options.dctScale = dctScale_;
    options.dctScaleContext = dctScaleContext_;
  }

  progressPercent_ = 0;
  // BitmapStream holds this decode's file only and is emptied on every
  // exit; its memory stays for the next decode, within the bound.
  struct TRelease {
    TMemoryStream& stream;
    ~TRelease() {
      stream.SetSize(0);
      if (stream.Capacity() > kKeptBitmapStreamBytes) stream.SetCapacity(0);
    }
  };
  TMemoryStream* bitmapStream = bitmapStream_.get();
  TRelease release{*bitmapStream};
  jpgimg::DecodeToBitmapStream(*jpegData_, options, *bitmapStream, &TJPEGImage::ReportProgress,
                               this);
  bitmapStream->SetPosition(0);
  if (onBitmapStream_) {
    onBitmapStream_(*bitmapStream);
    // Rewound again in case the handler moved the position, since the picture must read from the
    // file's first byte.
    bitmapStream->SetPosition(0);
  }
  // Comes last, so a decode that throws never reaches the old picture.
  picture_.Bitmap().LoadFromStream(*bitmapStream);
}
