#pragma once
// TJPEGImage: the JPEG picture control. It holds the compressed bytes of one
// JPEG file (JPEGData) and decodes them with libjpeg into a bitmap, its
// picture. Loading data or changing a decoding option decodes at once: when
// the call returns, Picture().Bitmap() holds the new image, or the call has
// thrown and the picture is what it was. Every picture of a show passes
// through one of these. A control belongs to one thread: the saver's and the
// dialog's to the main thread, the background loader's to its worker (the
// decoder keeps no state outside its control).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "show/JpgImg_options.h"
#include "vcl/Classes.h"
#include "vcl/Events.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

// A picture control (placement, visibility and drawing are TImage's) whose
// picture is the decoded JPEG.
class TJPEGImage : public TImage {
 public:
  // Declared 1..100 percent; 0 is accepted and then no progress is reported
  // (0 has no positive multiples), so the decode never divides by it.
  using TDelta = uint8_t;

  // The control's picture: the result of the last successful decode. It is
  // the bitmap TImage draws.
  class TPicture {
   public:
    explicit TPicture(TBitmap& bitmap) : bitmap_(bitmap) {}
    TBitmap& Bitmap() { return bitmap_; }
    const TBitmap& Bitmap() const { return bitmap_; }

   private:
    TBitmap& bitmap_;
  };

  // Indexes of the shared boolean setter, in the published order.
  enum TOptionIndex : int { kFastProcessing = 0, kGrayScale = 1, kNoSmooth = 2, kOnePass = 3 };

  explicit TJPEGImage(TComponent* owner);
  ~TJPEGImage() override;

  // Setters store the value and decode JPEGData again (see Decompress).
  TNumOfColors NumOfColors() const { return numOfColors_; }
  void SetNumOfColors(TNumOfColors value);
  TDCTMethod DCTMethod() const { return dctMethod_; }
  void SetDCTMethod(TDCTMethod value);
  TDither Dither() const { return dither_; }
  void SetDither(TDither value);

  // The four booleans share one setter taking the option's index (0..3); an
  // index outside that range changes nothing and decodes nothing.
  bool Option(int index) const;
  void SetOption(int index, bool value);
  bool FastProcessing() const { return Option(kFastProcessing); }
  void SetFastProcessing(bool value) { SetOption(kFastProcessing, value); }
  bool GrayScale() const { return Option(kGrayScale); }
  void SetGrayScale(bool value) { SetOption(kGrayScale, value); }
  bool NoSmooth() const { return Option(kNoSmooth); }
  void SetNoSmooth(bool value) { SetOption(kNoSmooth, value); }
  bool OnePass() const { return Option(kOnePass); }
  void SetOnePass(bool value) { SetOption(kOnePass, value); }

  // A non-empty name loads that file's whole content into JPEGData (a file
  // that cannot be opened throws EFOpenError before anything changes); an
  // empty name empties JPEGData. Then decodes.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);

  // Plain stores; they do not decode.
  TDelta ProgressStep() const { return progressStep_; }
  void SetProgressStep(TDelta value) { progressStep_ = value; }
  const TNotifyEvent& OnProgress() const { return onProgress_; }
  void SetOnProgress(TNotifyEvent handler) { onProgress_ = std::move(handler); }
  // The percentage of the current decode's last progress report, for
  // OnProgress to read; 0 before the first report of a decode.
  int ProgressPercent() const { return progressPercent_; }

  // Copies the whole of stream, from its first byte whatever its position,
  // into JPEGData (nullptr empties JPEGData), then decodes.
  void LoadFromStream(TStream* stream);

  // The complete compressed file of the last load, kept so that a changed
  // option decodes the same bytes again.
  TMemoryStream& JPEGData() { return *jpegData_; }

  // Hides TImage::Picture() so that callers write Picture().Bitmap().
  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

  // Not published: called with BitmapStream (the complete BMP file, at its
  // start) after each successful decode, before the picture loads it; for
  // tools that write that exact file. The stream is released afterwards.
  using TBitmapStreamEvent = std::function<void(const TMemoryStream& bitmapStream)>;
  void SetOnBitmapStream(TBitmapStreamEvent handler) { onBitmapStream_ = std::move(handler); }

  // BitmapStream between decodes: always empty. Its memory is kept for the
  // next decode, whose file is written into it without a fresh allocation
  // when it fits (a show's pictures mostly share one size), unless it holds
  // more than kKeptBitmapStreamBytes; then it is given back.
  const TMemoryStream& BitmapStream() const { return *bitmapStream_; }
  // A 1920 x 1080 true-colour file (6.2 MB) fits; a larger file's memory
  // (24.9 MB for 3840 x 2160) is given back after its decode, so that a
  // show of large pictures does not keep it for good in every control.
  static constexpr int64_t kKeptBitmapStreamBytes = int64_t{8} << 20;

  // Not published: while a DCT scale is set, every decode is in true
  // colour and divided by libjpeg's DCT scaling by the denominator (1, 2, 4
  // or 8) that scale gives for the picture's size once its header is read;
  // context is handed to scale and must last while it is set. nullptr (the
  // start) decodes at full size. A plain store; it does not decode.
  using TDctScale = int (*)(const void* context, int32_t width, int32_t height);
  void SetDctScale(TDctScale scale, const void* context);

  // While the owner applies stored properties (reading its form
  // description), setters store without decoding.
  bool Loading() const { return loading_; }
  void SetLoading(bool loading) { loading_ = loading; }

  // Decodes JPEGData into the picture. Nothing happens when JPEGData is
  // empty or while Loading(). On success the picture holds the image: 8-bit
  // with a 256-entry colour table for grey or reduced output, 24-bit for
  // true colour. Throws EJPEGException (the library's text, "BMP output must
  // be grayscale or RGB", or a too-large picture) and leaves the picture and
  // JPEGData unchanged; an exception thrown by OnProgress passes through the
  // same way.
  void Decompress();

 private:
  static void ReportProgress(void* self, int percent);

  TNumOfColors numOfColors_ = TNumOfColors::_256;
  TDCTMethod dctMethod_ = TDCTMethod::Integ;
  TDither dither_ = TDither::FS;
  bool options_[4] = {false, false, false, false};
  std::string fileName_;
  TDelta progressStep_ = 10;
  TNotifyEvent onProgress_;
  int progressPercent_ = 0;
  TBitmapStreamEvent onBitmapStream_;
  bool loading_ = false;
  TDctScale dctScale_ = nullptr;
  const void* dctScaleContext_ = nullptr;
  std::unique_ptr<TMemoryStream> jpegData_;
  std::unique_ptr<TMemoryStream> bitmapStream_;
  TPicture picture_;
};
