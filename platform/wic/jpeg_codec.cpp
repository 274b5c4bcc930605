// JPEG encoding and decoding through libjpeg-turbo. libjpeg reports errors by
// longjmp, so each routine that calls it keeps only trivially destructible
// locals in the frame that holds the jump buffer.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/wic/codec_internal.h"

namespace wic::internal {
namespace {

struct ErrorManager {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings are ignored, except those that say the image data is damaged or
// ended early: libjpeg would go on and pad the picture with grey, so a
// truncated or forged file could cost its whole declared size. Here such a
// file is an error.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:        // the data ran out
    case JWRN_HIT_MARKER:      // a marker came before the scan was complete
    case JWRN_HUFF_BAD_CODE:   // corrupt entropy-coded data
    case JWRN_MUST_RESYNC:     // a restart marker is missing
      OnError(cinfo);
    default:
      break;
  }
}

ErrorManager* InitErrors(ErrorManager* err) {
  jpeg_std_error(&err->mgr);
  err->mgr.error_exit = OnError;
  err->mgr.emit_message = OnMessage;
  err->message[0] = '\0';
  return err;
}

}  // namespace

Status EncodeJpegBytes(const PixelSource& source, int quality, std::vector<std::uint8_t>* out) {
  Status status = CheckSource(source);
  if (!status.ok()) return status;
  if (source.width > JPEG_MAX_DIMENSION || source.height > JPEG_MAX_DIMENSION) {
    return Fail(Error::kTooLarge, "JPEG sides are at most 65500 pixels");
  }
  // volatile: live across setjmp.
  volatile int q = quality < 1 ? 1 : (quality > 100 ? 100 : quality);

  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  cinfo.err = &InitErrors(&err)->mgr;
  jpeg_create_compress(&cinfo);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return Fail(Error::kCorrupt, std::string("libjpeg: ") + err.message);
  }
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = source.width;
  cinfo.image_height = source.height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;  // the alpha byte is skipped
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, q, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg only reads the row; its interface lacks const.
    JSAMPROW row = const_cast<JSAMPROW>(source.pixels + std::size_t{cinfo.next_scanline} * source.stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copy outside the jump frame's reach: a bad_alloc here cannot meet a longjmp.
  bool copied = false;
  try {
    out->assign(buffer, buffer + length);
    copied = true;
  } catch (...) {
  }
  std::free(buffer);
  if (!copied) return Fail(Error::kOutOfMemory, "out of memory copying the JPEG");
  if (out->empty()) return Fail(Error::kCorrupt, "libjpeg wrote nothing");
  return {};
}

Status DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedFrame* out) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  // Failures found between setjmp and the end; read after a longjmp, so volatile.
  volatile Error late_error = Error::kNone;
  cinfo.err = &InitErrors(&err)->mgr;
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(Error::kCorrupt, std::string("libjpeg: ") + err.message);
  }
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (std::uint64_t{cinfo.image_width} * cinfo.image_height > kMaxDecodedPixels) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(Error::kTooLarge, "more than 2^30 pixels");
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(Error::kUnsupported, "CMYK JPEG");
  }
  cinfo.out_color_space = JCS_EXT_BGRA;  // alpha 255: already premultiplied
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{cinfo.output_width} * 4;
  // Rows are added as they decode, so a forged header with little data
  // behind it never costs the whole declared buffer.
  while (cinfo.output_scanline < cinfo.output_height) {
    const std::size_t at = std::size_t{cinfo.output_scanline} * stride;
    try {
      out->pixels.resize(at + stride);
    } catch (...) {
      late_error = Error::kOutOfMemory;
      break;
    }
    JSAMPROW row = out->pixels.data() + at;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  if (late_error != Error::kNone) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(Error::kOutOfMemory, "out of memory decoding the JPEG");
  }
  jpeg_finish_decompress(&cinfo);
  out->width = cinfo.output_width;
  out->height = cinfo.output_height;
  jpeg_destroy_decompress(&cinfo);
  return {};
}

}  // namespace wic::internal
