// Writes the seed corpus of the JPEG control's fuzz target: small JPEGs made
// with libjpeg's compressor, covering the paths of a decode (colour spaces,
// subsampling, progressive and arithmetic coding, restart markers, comment
// and application markers, densities, odd sizes, a truncated file), each
// followed by a few option bytes after its end-of-image marker.
//   jpgimg_make_corpus OUT_DIR

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

struct Seed {
  const char* name;
  int width, height;
  J_COLOR_SPACE input;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // jpeg_set_colorspace when set
  int hSamp = 2, vSamp = 2;            // of the first component
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;
  int densityUnit = 0;
  const char* comment = nullptr;
  bool appMarker = false;
  int quality = 75;
  bool truncate = false;
};

std::vector<uint8_t> Compress(const Seed& s) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(s.width);
  c.image_height = static_cast<JDIMENSION>(s.height);
  c.in_color_space = s.input;
  c.input_components = s.input == JCS_GRAYSCALE ? 1 : s.input == JCS_CMYK ? 4 : 3;
  jpeg_set_defaults(&c);
  if (s.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, s.stored);
  jpeg_set_quality(&c, s.quality, TRUE);
  if (c.num_components > 1) {
    c.comp_info[0].h_samp_factor = s.hSamp;
    c.comp_info[0].v_samp_factor = s.vSamp;
  }
  if (s.progressive) jpeg_simple_progression(&c);
  c.arith_code = s.arithmetic ? TRUE : FALSE;
  c.restart_in_rows = s.restartRows;
  c.density_unit = static_cast<UINT8>(s.densityUnit);
  c.X_density = 28;
  c.Y_density = 28;
  jpeg_start_compress(&c, TRUE);
  if (s.comment)
    jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(s.comment),
                      static_cast<unsigned>(std::string(s.comment).size()));
  if (s.appMarker) {
    static const JOCTET kExif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
    jpeg_write_marker(&c, JPEG_APP0 + 1, kExif, sizeof kExif);
  }
  std::vector<JSAMPLE> row(static_cast<size_t>(s.width * c.input_components));
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < s.width; ++x)
      for (int k = 0; k < c.input_components; ++k)
        row[static_cast<size_t>(x * c.input_components + k)] =
            static_cast<JSAMPLE>((x * 37 + y * 11 + k * 80) ^ ((x / 3 + y / 3) & 1 ? 0x55 : 0));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  if (s.truncate) bytes.resize(bytes.size() * 2 / 3);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jpgimg_make_corpus OUT_DIR\n");
    return 2;
  }
  const Seed seeds[] = {
      {"rgb420", 24, 16, JCS_RGB},
      {"rgb444", 9, 7, JCS_RGB, JCS_UNKNOWN, 1, 1},
      {"rgb422", 20, 10, JCS_RGB, JCS_UNKNOWN, 2, 1},
      {"rgb411", 33, 4, JCS_RGB, JCS_UNKNOWN, 4, 1},
      {"rgb-stored", 8, 8, JCS_RGB, JCS_RGB, 1, 1},
      {"gray", 17, 13, JCS_GRAYSCALE},
      {"gray-1x1", 1, 1, JCS_GRAYSCALE},
      {"rgb-1x1", 1, 1, JCS_RGB},
      {"cmyk", 8, 8, JCS_CMYK},
      {"ycck", 8, 8, JCS_CMYK, JCS_YCCK},
      {"progressive", 24, 24, JCS_RGB, JCS_UNKNOWN, 2, 2, true},
      {"progressive-gray", 16, 9, JCS_GRAYSCALE, JCS_UNKNOWN, 1, 1, true},
      {"arithmetic", 16, 16, JCS_RGB, JCS_UNKNOWN, 2, 2, false, true},
      {"arithmetic-progressive", 16, 16, JCS_RGB, JCS_UNKNOWN, 2, 2, true, true},
      {"restart", 32, 32, JCS_RGB, JCS_UNKNOWN, 2, 2, false, false, 1},
      {"density-dpcm", 8, 8, JCS_RGB, JCS_UNKNOWN, 2, 2, false, false, 0, 2},
      {"comment", 12, 12, JCS_RGB, JCS_UNKNOWN, 2, 2, false, false, 0, 0, "seed comment"},
      {"exif", 12, 12, JCS_RGB, JCS_UNKNOWN, 2, 2, false, false, 0, 0, nullptr, true},
      {"quality100", 8, 8, JCS_RGB, JCS_UNKNOWN, 2, 2, false, false, 0, 0, nullptr, false, 100},
      {"truncated", 32, 32, JCS_RGB, JCS_UNKNOWN, 2, 2, false, false, 0, 0, nullptr, false, 75,
       true},
  };
  // Option bytes: none (the file's own last byte, 0xD9, picks grey with the
  // fast settings), the control's defaults, the saver's options, true
  // colour, grey true colour, sixteen colours ordered with the float DCT.
  const uint8_t selectors[] = {0xD9, 0x01, 0x55, 0x02, 0x82, 0x28};
  int written = 0;
  for (const Seed& s : seeds) {
    std::vector<uint8_t> bytes = Compress(s);
    for (uint8_t selector : selectors) {
      char path[512];
      std::snprintf(path, sizeof path, "%s/%s-%02x.jpg", argv[1], s.name, selector);
      std::FILE* f = std::fopen(path, "wb");
      if (f == nullptr) {
        std::perror(path);
        return 1;
      }
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      if (selector != 0xD9) std::fputc(selector, f);
      std::fclose(f);
      ++written;
    }
  }
  std::printf("%d seeds written\n", written);
  return 0;
}
