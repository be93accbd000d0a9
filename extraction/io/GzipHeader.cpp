// Reading a gzip member's header part by part: the fixed ten bytes, then each optional field its
// flags announce, in the order RFC 1952 gives them.
#include "io/GzipHeader.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "Errors.h"

namespace {

constexpr unsigned char kMethodDeflate = 8;
constexpr unsigned kFlagCheck = 0x02;
constexpr unsigned kFlagExtra = 0x04;
constexpr unsigned kFlagName = 0x08;
constexpr unsigned kFlagComment = 0x10;
constexpr unsigned kFlagsReserved = 0xe0;

std::size_t Little16(const unsigned char* bytes) { return bytes[0] | (std::size_t{bytes[1]} << 8); }

}  // namespace

void TGzipHeader::Reset() noexcept {
    part_ = hpFixed;
    left_ = kFixedLength;
    fieldLength_ = 0;
    flags_ = 0;
    extraLength_ = 0;
    check_ = 0;
}

bool TGzipHeader::Take(std::string_view& input) {
    while (part_ != hpDone && !input.empty()) {
        const std::size_t taken = TakeOfPart(input);
        // The check value covers every byte before it.
        if (part_ != hpCheck) {
            check_ = static_cast<std::uint32_t>(crc32(
                check_, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(taken)));
        }
        input.remove_prefix(taken);
        if (left_ == 0) EndPart();
    }
    return part_ == hpDone;
}

// Takes what of `input` belongs to the current part; returns how many bytes that is.
std::size_t TGzipHeader::TakeOfPart(std::string_view input) noexcept {
    if (part_ == hpName || part_ == hpComment) {
        // Zero-terminated; the zero belongs to the field.
        const std::size_t zero = input.find('\0');
        if (zero == std::string_view::npos) return input.size();
        left_ = 0;
        return zero + 1;
    }
    const std::size_t taken = std::min(left_, input.size());
    if (part_ != hpExtra) {
        std::memcpy(field_.data() + fieldLength_, input.data(), taken);
        fieldLength_ += taken;
    }
    left_ -= taken;
    return taken;
}

// Looks at the part just completed and goes on with the next one the flags announce.
void TGzipHeader::EndPart() {
    switch (part_) {
        case hpFixed:
            if (field_[0] != 0x1f || field_[1] != 0x8b || field_[2] != kMethodDeflate ||
                (field_[3] & kFlagsReserved) != 0) {
                throw EDecompressionError();
            }
            flags_ = field_[3];
            break;
        case hpExtraLength:
            extraLength_ = Little16(field_.data());
            break;
        case hpCheck:
            if (Little16(field_.data()) != (check_ & 0xffff)) throw EDecompressionError();
            break;
        default:
            break;
    }
    do {
        part_ = static_cast<TPart>(part_ + 1);
    } while (!Present(part_));
    fieldLength_ = 0;
    if (part_ == hpExtra) {
        left_ = extraLength_;
    } else if (part_ == hpName || part_ == hpComment) {
        left_ = 1;  // until its zero
    } else {
        left_ = part_ == hpDone ? 0 : 2;
    }
}

bool TGzipHeader::Present(TPart part) const noexcept {
    switch (part) {
        case hpExtraLength:
            return (flags_ & kFlagExtra) != 0;
        case hpExtra:
            return (flags_ & kFlagExtra) != 0 && extraLength_ > 0;
        case hpName:
            return (flags_ & kFlagName) != 0;
        case hpComment:
            return (flags_ & kFlagComment) != 0;
        case hpCheck:
            return (flags_ & kFlagCheck) != 0;
        default:
            return true;
    }
}
