/*
 * Cuts a fuzz input into the parameters of a run and the file to run on, and builds such inputs
 * from chosen values. Each decoder takes its prefix through a Reader and leaves whatever follows
 * as the file. The encoders write the matching prefix, so a layout has to change on both sides at
 * once. A decoded file pointer points into the caller's data and is good only as long as that is.
 */
#include "inputs.h"

#include "screen.h"

namespace fuzz {

namespace {

// Takes the next byte of the prefix; a missing one reads as 0.
struct Reader {
    const uint8_t *data;
    size_t size, at = 0;
    // at moves on even when the byte is missing, so it can pass size; rest() and rest_size()
    // therefore clamp it and give an empty file.
    unsigned byte() { return at < size ? data[at++] : (at++, 0u); }
    const uint8_t *rest() const { return data + (at < size ? at : size); }
    size_t rest_size() const { return at < size ? size - at : 0; }
};

// The file goes last and without a length, because the decoders take everything up to the end as
// the file.
void put_file(Input &out, const Input &file)
{
    out.insert(out.end(), file.begin(), file.end());
}

}  // namespace

bool decode_group(const uint8_t *data, size_t size, GroupInput *in)
{
    Reader r{data, size};
    in->stop = r.byte();
    // Keeps the length within 0..15: a byte of 18 gives 2.
    unsigned n = r.byte() % 16;
    in->wanted.clear();
    for (unsigned i = 0; i < n; i++) {
        unsigned c = r.byte();
        if (c == 0)
            break;  // a C string ends there; the rest of the name is skipped
        in->wanted.push_back(static_cast<char>(c));
    }
    // Sets the position from n, since a zero byte may have ended the loop early: with n = 5 the
    // file starts at offset 7 in either case.
    r.at = 2 + n;
    in->file = r.rest();
    in->file_size = r.rest_size();
    return true;
}

Input encode_group(unsigned stop, const std::string &wanted, const Input &file)
{
    // wanted must have at most 15 characters, none of them zero, to decode to itself: a length of
    // 16 would come back as 0.
    Input out = {static_cast<uint8_t>(stop), static_cast<uint8_t>(wanted.size())};
    out.insert(out.end(), wanted.begin(), wanted.end());
    put_file(out, file);
    return out;
}

bool decode_pull(const uint8_t *data, size_t size, PullInput *in)
{
    Reader r{data, size};
    in->pick = r.byte();
    in->how = r.byte();
    in->file = r.rest();
    in->file_size = r.rest_size();
    return true;
}

Input encode_pull(unsigned pick, unsigned how, const Input &file)
{
    Input out = {static_cast<uint8_t>(pick), static_cast<uint8_t>(how)};
    put_file(out, file);
    return out;
}

bool decode_show(const uint8_t *data, size_t size, ShowInput *in)
{
    Reader r{data, size};
    in->switches = r.byte();
    in->p = static_cast<int16_t>(r.byte() | r.byte() << 8);
    in->skip = static_cast<int16_t>(r.byte() | r.byte() << 8);
    unsigned n = r.byte();
    in->keys.clear();
    // Stops at the end of the data, where missing bytes would otherwise turn into F10 keys: n =
    // 200 with three bytes left gives three keys and an empty file.
    for (unsigned i = 0; i < n && r.at < size; i++) {
        unsigned k = r.byte() % 4;
        in->keys.push_back(k == KEY_BYTE_F10   ? uint16_t{KEY_F10}
                           : k == KEY_BYTE_ESC ? uint16_t{KEY_ESC}
                                               : uint16_t{0x3920});  // space bar
    }
    in->file = r.rest();
    in->file_size = r.rest_size();
    return true;
}

Input encode_show(unsigned switches, int p, int skip, const std::vector<uint8_t> &key_bytes,
                  const Input &file)
{
    // Numbers go out low byte first; the cast to unsigned before the shift serves negative ones,
    // so p = -2 becomes FEh, FFh. The key count is one byte, so more than 255 keys do not fit.
    Input out = {static_cast<uint8_t>(switches),
                 static_cast<uint8_t>(p),
                 static_cast<uint8_t>(static_cast<unsigned>(p) >> 8),
                 static_cast<uint8_t>(skip),
                 static_cast<uint8_t>(static_cast<unsigned>(skip) >> 8),
                 static_cast<uint8_t>(key_bytes.size())};
    out.insert(out.end(), key_bytes.begin(), key_bytes.end());
    put_file(out, file);
    return out;
}

bool decode_export(const uint8_t *data, size_t size, ExportInput *in)
{
    Reader r{data, size};
    in->options = r.byte();
    in->p = static_cast<int16_t>(r.byte() | r.byte() << 8);
    in->file = r.rest();
    in->file_size = r.rest_size();
    return true;
}

Input encode_export(unsigned options, int p, const Input &file)
{
    Input out = {static_cast<uint8_t>(options), static_cast<uint8_t>(p),
                 static_cast<uint8_t>(static_cast<unsigned>(p) >> 8)};
    put_file(out, file);
    return out;
}

}  // namespace fuzz
