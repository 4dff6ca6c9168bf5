// libjpeg's default error handler ends the process. Here an error jumps back to the call that
// started the work (the way libjpeg's own example does it), which then gives up; only libjpeg's
// C frames lie between, so no destructor is skipped. The objects are destroyed by the RAII
// holders afterwards, whether the work finished or not.
#include "vms_sim/jpeg_codec.hpp"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyrn::vms_sim {

namespace {

struct ErrorJump {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (data cut short, for one) are kept rather than printed on standard error.
void keepMessage(j_common_ptr info) {
    (*info->err->format_message)(info, reinterpret_cast<ErrorJump*>(info->err)->message);
}

void installErrorJump(ErrorJump& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnError;
    errors.manager.output_message = keepMessage;
    errors.message[0] = '\0';
}

// A compressor writing to memory. jpeg_destroy_compress is safe on the zeroed object even when
// jpeg_create_compress never ran or failed.
struct Compressor {
    jpeg_compress_struct info{};
    ErrorJump errors{};
    unsigned char* buffer = nullptr;  // malloc'd by jpeg_mem_dest
    unsigned long size = 0;

    Compressor() { installErrorJump(errors); }
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorJump errors{};

    Decompressor() { installErrorJump(errors); }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// No object with a destructor may live in these two: a libjpeg error jumps back into them.
bool compress(Compressor& c, const Picture& picture, int quality) {
    if (setjmp(c.errors.jump)) return false;
    c.info.err = &c.errors.manager;
    jpeg_create_compress(&c.info);
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = static_cast<JDIMENSION>(picture.width);
    c.info.image_height = static_cast<JDIMENSION>(picture.height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    while (c.info.next_scanline < c.info.image_height) {
        // libjpeg takes rows as non-constant pointers but only reads them.
        auto* row = const_cast<JSAMPLE*>(picture.rgb.data() + c.info.next_scanline * stride);
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

bool decompress(Decompressor& d, const std::string& jpeg, Picture& out) {
    if (setjmp(d.errors.jump)) return false;
    d.info.err = &d.errors.manager;
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d.info, TRUE);
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    out.width = static_cast<int>(d.info.output_width);
    out.height = static_cast<int>(d.info.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3);
    std::size_t stride = static_cast<std::size_t>(out.width) * 3;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPLE* row = out.rgb.data() + d.info.output_scanline * stride;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

}  // namespace

platform::Result<std::string> encodeJpeg(const Picture& picture, int quality) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3) {
        return platform::Error("failed to encode a JPEG: the picture is empty or its pixels do not fit its size");
    }
    Compressor c;
    if (!compress(c, picture, quality))
        return platform::Error(std::string("failed to encode a JPEG: ") + c.errors.message);
    return std::string(reinterpret_cast<const char*>(c.buffer), c.size);
}

platform::Result<Picture> decodeJpeg(const std::string& jpeg) {
    if (jpeg.empty()) return platform::Error("failed to decode a JPEG: no data");
    Decompressor d;
    Picture out;
    // libjpeg reads on past damaged or missing data with a warning; here that is a failure.
    if (!decompress(d, jpeg, out) || d.errors.manager.num_warnings > 0) {
        return platform::Error(std::string("failed to decode a JPEG: ") + d.errors.message);
    }
    return out;
}

}  // namespace vyrn::vms_sim
