// Decoding the coded audio of sample stroke sections and placing their loops.
#include "files/NsmpFile.h"
#include "files/NsmpBytes.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>

// The coded audio of a stroke section is a chain of blocks (header + bit-packed
// residuals of a fixed polynomial predictor). Where the stream starts inside the
// section is not stored, so candidates are tried until a decode ends at the
// section's end.
namespace nsmp
{
namespace
{
using namespace bytes;

// Row k predicts the next sample from the k newest outputs, newest first, by extending the
// polynomial of degree k - 1 that runs through them. With order 2 and outputs 10 then 13, the
// prediction is 2 * 13 - 10 = 16. Row 0 predicts nothing, so the residual is the sample.
constexpr std::int32_t kCoeff[8][7] = {
    { 0, 0, 0, 0, 0, 0, 0 },
    { 1, 0, 0, 0, 0, 0, 0 },
    { 2, -1, 0, 0, 0, 0, 0 },
    { 3, -3, 1, 0, 0, 0, 0 },
    { 4, -6, 4, -1, 0, 0, 0 },
    { 5, -10, 10, -5, 1, 0, 0 },
    { 6, -15, 20, -15, 6, -1, 0 },
    { 7, -21, 35, -35, 21, -7, 1 },
};

constexpr std::uint64_t kPeakLimit = 67108863; // 2^26 - 1: larger values mean a wrong start

// Fields of one 24-bit header. For example 0x084040 gives n = 64, order 1 and width 2, with flag
// and mark clear. In a stream with 3-byte headers its 128 bits of residuals fill six 24-bit words,
// so 18 bytes follow the header.
struct BlockHeader
{
    std::uint32_t n;      // samples, all channels together
    std::uint32_t order;  // 0..15; 8 and above is no predictor
    bool flag;            // bit 18
    // Stored as width - 1, so it is never 0; the shifts and the division by width depend on that.
    std::uint32_t width;  // 1..16 bits
    bool mark;            // bit 23

    explicit BlockHeader (std::uint32_t u)
        : n (u & 0x3FFF), order ((u >> 14) & 0xF), flag (((u >> 18) & 1) != 0),
          width (((u >> 19) & 0xF) + 1), mark (((u >> 23) & 1) != 0) {}

    // n is not looked at, so a header with order 0 and width 1 ends the stream whatever count it
    // carries. Word-interleaved streams do not use this test.
    bool endMarker() const { return order == 0 && width == 1; }
};

// Per-channel predictor state: a ring of the newest outputs. Arithmetic is done in
// uint32 so that it wraps as two's complement without undefined behaviour on damaged
// streams.
struct Channel
{
    // Eight slots let an index wrap with & 7 and cover the seven outputs that the highest order
    // reaches back to. A stream starts from all zeros.
    std::uint32_t h[8] {};
    std::uint32_t pos = 0; // index of the newest output
};

// Outcome of one decode attempt. The searches reuse the same objects for many attempts, since
// clearing a vector keeps its capacity, and swap a good attempt out instead of copying it.
struct StreamResult
{
    std::vector<std::int32_t> pcm[2];
    // Offset into the data, not into the section, just past the last byte consumed. The searches
    // compare it with the section's end.
    std::uint64_t end = 0;
    std::vector<Mark> marks;
    std::uint64_t peak = 0; // channel 0, 64 bits so that |INT32_MIN| fits

    void clear()
    {
        pcm[0].clear();
        pcm[1].clear();
        marks.clear();
        end = 0;
        peak = 0;
    }
};

template <int Order>
inline std::int32_t predict (Channel& ch, std::int32_t residual)
{
    // The index below may pass under zero, but unsigned wrap-around followed by & 7 still lands on
    // the right slot. The new output is stored only after the sum, because it overwrites the
    // oldest slot.
    auto x = std::uint32_t (residual);
    for (int i = 0; i < Order; ++i)
        x += std::uint32_t (kCoeff[Order][i]) * ch.h[(ch.pos - std::uint32_t (i)) & 7];
    ch.pos = (ch.pos + 1) & 7;
    ch.h[ch.pos] = x;
    return std::int32_t (x);
}

inline std::int32_t signExtend (std::uint32_t v, std::uint32_t width)
{
    // Moves the field's top bit to bit 31, then shifts back so that the sign is copied down. With
    // width 4, 1101 becomes 0xD0000000 and then -3. A width of 0 would shift by 32, which is
    // undefined.
    const auto shift = 32 - width;
    return std::int32_t (v << shift) >> shift;
}

inline std::uint32_t magnitude (std::int32_t v)
{
    const auto u = std::uint32_t (v);
    // All ones for a negative value, else 0, so the next line negates without a branch: -5 becomes
    // 4 after the XOR, and subtracting 0xFFFFFFFF adds 1 to give 5.
    const auto sign = std::uint32_t (v >> 31);
    return (u ^ sign) - sign; // |INT32_MIN| comes out as 2^31
}

// MSB-first bit reader over a byte range [p, end) that the caller has checked.
struct BitReader
{
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::uint64_t acc = 0;
    int bits = 0;

    // Does not report running out of data: the caller must make the range hold every bit it will
    // ask for, which samplesBlock's callers get by rounding the payload up to whole words. Bits
    // already used stay in acc above the unread ones and are masked off.
    std::uint32_t read (std::uint32_t width)
    {
        if (bits < int (width))
        {
            // Four bytes are loaded at once while they exist, and the last one to three singly,
            // because a 32-bit load there would pass the end. An 18-byte payload takes four loads
            // and two single bytes.
            if (end - p >= 4)
            {
                acc = (acc << 32) | u32 (p);
                p += 4;
                bits += 32;
            }
            else
                while (bits < int (width))
                {
                    acc = (acc << 8) | *p++;
                    bits += 8;
                }
        }
        bits -= int (width);
        return std::uint32_t (acc >> bits) & ((1u << width) - 1);
    }
};

// n samples read one after another and dealt to the channels in turn, continuing the
// stream's running sample count. Returns channel 0's largest magnitude in the block.
template <int Order>
std::uint32_t samplesBlock (const std::uint8_t* payload, std::uint64_t bytes, std::uint32_t n, std::uint32_t width,
                            int channels, std::uint64_t total, Channel (&ch)[2], std::vector<std::int32_t> (&out)[2])
{
    BitReader in { payload, payload + bytes };
    std::uint32_t peak = 0;
    if (channels == 1)
    {
        const auto at = out[0].size();
        out[0].resize (at + n);
        auto* o = out[0].data() + at;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            const auto x = predict<Order> (ch[0], signExtend (in.read (width), width));
            o[i] = x;
            peak = std::max (peak, magnitude (x));
        }
        return peak;
    }
    // Blocks may hold an odd number of samples, so the turn carries over: after an odd total the
    // last sample went to channel 0 and this block starts with channel 1.
    const std::uint32_t first = std::uint32_t (total & 1);   // channel of the block's first sample
    const std::uint32_t toFirst = (n + 1) / 2, toOther = n / 2;
    // With total = 3 and n = 5 the block starts on channel 1, which gets 3 samples, and channel 0
    // gets 2.
    const std::uint32_t count0 = first == 0 ? toFirst : toOther;
    const auto at0 = out[0].size(), at1 = out[1].size();
    out[0].resize (at0 + count0);
    out[1].resize (at1 + (n - count0));
    std::int32_t* o[2] = { out[0].data() + at0, out[1].data() + at1 };
    std::uint32_t i = 0;
    // Takes the odd leading sample for channel 1 so that the loop below can work in left-right
    // pairs.
    if (first == 1 && n > 0)
    {
        *o[1]++ = predict<Order> (ch[1], signExtend (in.read (width), width));
        ++i;
    }
    // Copied after the leading sample, which already changed ch[1]. Both copies must be written
    // back at the end, or the next block would predict from stale outputs.
    auto left = ch[0], right = ch[1];
    for (; i + 1 < n; i += 2)
    {
        const auto x = predict<Order> (left, signExtend (in.read (width), width));
        *o[0]++ = x;
        peak = std::max (peak, magnitude (x));
        *o[1]++ = predict<Order> (right, signExtend (in.read (width), width));
    }
    if (i < n)
    {
        const auto x = predict<Order> (left, signExtend (in.read (width), width));
        *o[0]++ = x;
        peak = std::max (peak, magnitude (x));
    }
    ch[0] = left;
    ch[1] = right;
    return peak;
}

// One channel's samples from its own 32-bit words, which are interleaved with the
// other channels' (word w of channel c at payload + 4 * (w * channels + c)).
template <int Order>
std::uint32_t wordsChannel (const std::uint8_t* payload, std::uint64_t count, std::uint64_t words, int channels,
                            int c, std::uint32_t width, Channel& ch, std::vector<std::int32_t>& out)
{
    // The word count comes from the even share per channel, but the last channel also gets the
    // remainder, which may not fit. For 33 samples in two channels at width 16, each has 8 words,
    // so the last channel wants 17 samples and gets 16. At width 3 all 17 fit.
    const auto readable = std::min<std::uint64_t> (count, words * 32 / width);
    const auto at = out.size();
    out.resize (at + readable);
    auto* o = out.data() + at;
    const auto* w = payload + 4 * std::uint64_t (c);
    const auto stride = 4 * std::uint64_t (channels);
    std::uint64_t acc = 0;
    int bits = 0;
    std::uint32_t peak = 0;
    for (std::uint64_t k = 0; k < readable; ++k)
    {
        if (bits < int (width))
        {
            acc = (acc << 32) | u32 (w);
            w += stride;
            bits += 32;
        }
        bits -= int (width);
        const auto v = std::uint32_t (acc >> bits) & ((1u << width) - 1);
        const auto x = predict<Order> (ch, signExtend (v, width));
        o[k] = x;
        peak = std::max (peak, magnitude (x));
    }
    return peak;
}

// Turns the run-time order into a compile-time constant, so that each order gets its own sample
// loop with a fixed predictor length. Values above 7 would fall into order 7, so callers reject
// them first.
template <typename F>
std::uint32_t byOrder (std::uint32_t order, F&& f)
{
    switch (order)
    {
        case 0: return f (std::integral_constant<int, 0> {});
        case 1: return f (std::integral_constant<int, 1> {});
        case 2: return f (std::integral_constant<int, 2> {});
        case 3: return f (std::integral_constant<int, 3> {});
        case 4: return f (std::integral_constant<int, 4> {});
        case 5: return f (std::integral_constant<int, 5> {});
        case 6: return f (std::integral_constant<int, 6> {});
        default: return f (std::integral_constant<int, 7> {});
    }
}

// Decodes from start until the stream ends or proves impossible. Plain streams end at an end
// marker and fail on a bad header or a payload that does not fit; word-interleaved ones treat an
// order above 7 or a missing payload as their end. Either kind also ends when no further header
// fits. After false, result may hold part of a decode.
bool decodeStream (const std::uint8_t* data, std::uint64_t limit, std::uint64_t start, int channels,
                   bool wordInterleaved, bool threeByteHeaders, StreamResult& result)
{
    result.clear();
    channels = channels == 2 ? 2 : 1;
    // Headers and payloads both come in units of h bytes. The fields sit in the last three bytes
    // of a header, so a 4-byte header's first byte is skipped.
    const std::uint64_t h = threeByteHeaders ? 3 : 4;
    Channel ch[2];

    // Walk the block headers first so that the outputs are allocated once.
    {
        std::uint64_t samples = 0;
        for (auto q = start; q <= limit && h <= limit - q;)
        {
            const BlockHeader b (u24 (data + q + h - 3));
            if ((! wordInterleaved && (b.endMarker() || b.n == 0)) || b.order > 7)
                break;
            // Payload size padded to whole words. 100 samples at width 5 are 500 bits: 21 words of
            // 24 bits, or 63 bytes. Word-interleaved stereo pads each channel by itself: 50
            // samples are 250 bits, so 8 words each and 64 bytes together.
            const auto bits = wordInterleaved ? 32 * std::uint64_t (channels) * ((std::uint64_t (b.n / std::uint32_t (channels)) * b.width + 31) / 32)
                                              : 8 * h * ((std::uint64_t (b.n) * b.width + 8 * h - 1) / (8 * h));
            if (bits / 8 > limit - (q + h))
                break;
            samples += b.n;
            q += h + bits / 8;
        }
        for (int c = 0; c < channels; ++c)
            result.pcm[c].reserve (size_t (samples / std::uint64_t (channels) + 1));
    }

    auto p = start;
    std::uint64_t total = 0; // samples of all channels so far
    while (p <= limit && h <= limit - p)
    {
        const BlockHeader b (u24 (data + p + h - 3));
        // Recorded before the end tests, so a mark on the closing header counts too. The position
        // is in units of h bytes from the start: a 3-byte header with 63 bytes of payload puts the
        // next header at 66 / 3 = 22.
        if (b.mark)
            result.marks.push_back ({ std::uint32_t ((p - start) / h), total, b.flag });
        const auto payload = p + h;
        std::uint32_t blockPeak = 0;

        if (! wordInterleaved)
        {
            if (b.endMarker())
            {
                result.end = payload;
                return true;
            }
            if (b.n == 0 || b.order > 7)
                return false;
            const std::uint64_t wordBits = 8 * h;
            const auto words = (std::uint64_t (b.n) * b.width + wordBits - 1) / wordBits;
            const auto bytes = words * h;
            if (bytes > limit - payload)
                return false;
            blockPeak = byOrder (b.order, [&] (auto order) {
                return samplesBlock<decltype (order)::value> (data + payload, bytes, b.n, b.width, channels, total, ch, result.pcm);
            });
            total += b.n;
            p = payload + bytes;
        }
        else
        {
            // An empty block is only a header here; it can still carry a mark, and decoding goes
            // on behind it.
            if (b.n == 0)
            {
                p = payload;
                continue;
            }
            if (b.order > 7)
            {
                result.end = payload;
                return true;
            }
            const std::uint64_t m = b.n / std::uint32_t (channels);
            const auto words = (m * b.width + 31) / 32;
            const auto bytes = 4 * words * std::uint64_t (channels);
            if (bytes > limit - payload)
            {
                result.end = payload;
                return true;
            }
            for (int c = 0; c < channels; ++c)
            {
                // The last channel takes what the division left over: 33 samples in stereo are
                // split 16 and 17.
                const auto count = c == channels - 1 ? b.n - m * std::uint64_t (channels - 1) : m;
                const auto before = result.pcm[c].size();
                const auto peak = byOrder (b.order, [&] (auto order) {
                    return wordsChannel<decltype (order)::value> (data + payload, count, words, channels, c, b.width, ch[c], result.pcm[c]);
                });
                // Counts the samples stored, not b.n, because wordsChannel may drop some that its
                // words cannot hold. Marks would otherwise drift from the recording.
                total += result.pcm[c].size() - before;
                if (c == 0)
                    blockPeak = peak;
            }
            p = payload + bytes;
        }

        result.peak = std::max<std::uint64_t> (result.peak, blockPeak);
        // Tested after each block, so a wrong start is given up early instead of being decoded to
        // its end.
        if (blockPeak > kPeakLimit)
            return false;
    }
    result.end = p;
    return true;
}

// Channel counts to try, in order of preference.
struct Candidates
{
    int count = 0;
    int channels[2] {};
};

// A stop is sticky: once seen, the callback is not asked again and all later polls return true. An
// empty callback never stops the search.
bool poll (const std::function<bool()>& cancelled, bool& stop)
{
    if (! stop && cancelled && cancelled())
        stop = true;
    return stop;
}

// Tries starts 96 to 384 bytes into the section in steps of 4 and takes the first that fits. The
// end test does most of the work, since a word-interleaved decode reports success even when it
// stops at a nonsense header: with the section ending at 5000, it must reach at least 4992.
bool findNewer (const std::uint8_t* data, const Info& info, const Section& s, const Candidates& cand,
                StreamResult& trial, int& channels, const std::function<bool()>& cancelled, bool& stop)
{
    const bool words = info.generation == 4;
    for (std::uint64_t offset = 96; offset <= 384; offset += 4)
    {
        if (offset >= s.length)
            return false;
        for (int k = 0; k < cand.count; ++k)
        {
            if (poll (cancelled, stop))
                return false;
            if (decodeStream (data, s.end, s.start + offset, cand.channels[k], words, false, trial)
                && trial.end + 8 >= s.end && trial.peak < (std::uint64_t (1) << 26)
                && trial.pcm[0].size() > 100)
            {
                channels = cand.channels[k];
                return true;
            }
        }
    }
    return false;
}

// The chain of 3-byte-header blocks from i must end with an end marker within three
// bytes of the section's end, after at least `required` blocks.
bool chainEndsAtSectionEnd (const std::uint8_t* data, const Section& s, std::uint64_t i, int required)
{
    // Walks headers only, without decoding samples, so that most starts are ruled out cheaply. The
    // caller must have checked that 3 bytes are readable at i; the loop checks the same for every
    // later header.
    auto q = i;
    int count = 0;
    for (;;)
    {
        const BlockHeader b (u24 (data + q));
        if (b.endMarker())
        {
            const auto after = q + 3; // <= s.end, checked before reading
            return count >= required && s.end - after <= 3;
        }
        if (b.order >= 8 || b.n == 0)
            return false;
        const auto payload = (std::uint64_t (b.n) * b.width + 23) / 24 * 3;
        if (payload > s.end - (q + 3))
            return false;
        q += 3 + payload;
        if (q > s.end || s.end - q < 3)
            return false;
        // Stops counting at required, as only reaching it matters.
        if (count < required)
            ++count;
    }
}

// Tries every byte offset from 49 to 607 and keeps the decode with the lowest peak, since a wrong
// start tends to make the predictor run away to large values. Returns false when cancelled, even
// if a decode had been taken.
bool findStrokeStopAt (const std::uint8_t* data, const Section& s, bool strict, const Candidates& cand,
                       StreamResult& taken, StreamResult& trial, int& channels,
                       const std::function<bool()>& cancelled, bool& stop)
{
    // The strict pass also demands a marked first header of order 0, so a short chain is enough;
    // without that clue a much longer one is needed.
    const int required = strict ? 3 : 21;
    bool any = false;
    for (auto i = s.start + 49; i <= s.start + 607 && i <= s.end && s.end - i >= 3; ++i)
    {
        const BlockHeader first (u24 (data + i));
        if (first.endMarker() || (strict && ! (first.mark && first.order == 0)))
            continue;
        if (! chainEndsAtSectionEnd (data, s, i, required))
            continue;
        for (int k = 0; k < cand.count; ++k)
        {
            if (poll (cancelled, stop))
                return false;
            if (decodeStream (data, s.end, i, cand.channels[k], false, true, trial)
                && trial.pcm[0].size() >= 100 && trial.peak <= kPeakLimit
                && (! any || trial.peak < taken.peak))
            {
                // The old best goes back into trial, whose buffers the next attempt reuses.
                std::swap (taken, trial);
                channels = cand.channels[k];
                any = true;
            }
        }
        // Checked once all channel counts were tried at this start. A first peak of 40000 keeps
        // the search going; a later one of 12000 replaces it and ends the search.
        if (any && taken.peak < 16384)
            return true;
    }
    return any;
}

// Loop points are stored as stream positions (block header counts); the marks that
// the decode recorded translate them into frames.
void placeLoop (const std::uint8_t* d, int channels, const std::vector<Mark>& marks, std::uint64_t total, Stroke& st)
{
    // The last field reaches byte 48, hence the 49-byte minimum in decodeStrokeSection.
    const std::int64_t l1 = u32 (d + 18), l2 = u32 (d + 27), l3 = u32 (d + 36), l4 = u32 (d + 45);
    st.loopValid = false;
    st.loopStart = st.loopEnd = st.loopMid = 0;
    st.loopOn = false;
    st.loopLevel = 0.0;
    if (! (l1 <= l2 && l2 <= l3 && l3 <= l4) || l4 == l1 || l4 - l1 > 134217728 || marks.empty())
        return;

    const auto perFrame = std::uint64_t (std::max (channels, 1));
    const auto find = [&] (std::int64_t position) -> const Mark* {
        for (const auto& m : marks)
            if (std::int64_t (m.position) == position)
                return &m;
        return nullptr;
    };

    // Lines the last mark up with l4. With l1 = 1000, l3 = 1400, l4 = 2000 and the last mark at
    // 1010, base is 10 and the loop start is sought at 410. If no mark is there, 400 is tried and
    // base becomes 0. If that fails too, the loop stays invalid.
    auto base = std::int64_t (marks.back().position) - (l4 - l1);
    std::uint64_t loopStart = total;
    if (l3 != l4)
    {
        const Mark* m = find (base + (l3 - l1));
        if (m == nullptr)
        {
            m = find (l3 - l1);
            if (m == nullptr)
                return;
            base = 0;
        }
        loopStart = m->samples / perFrame;
    }
    // Uses the base that matched the loop start. A missing middle mark is tolerated and gives 0.
    const Mark* mid = find (base + (l2 - l1));
    st.loopMid = mid != nullptr ? std::uint32_t (mid->samples / perFrame) : 0;
    st.loopStart = std::uint32_t (loopStart);
    st.loopEnd = std::uint32_t (total);
    st.loopOn = loopStart < total && l3 != l4;
    if (l3 != l4)
    {
        // A signed 24-bit fraction of full scale, turned into attenuation in dB times 21700: 0.5
        // gives about 6.02 dB, so roughly 130647. Zero has no logarithm and is mapped to 0.
        const auto r = double (std::abs (s24 (d + 40))) / 8388608.0;
        st.loopLevel = r > 0.0 && r < 1.0 ? std::log10 (r) * -20.0 * 21700.0 : 0.0;
    }
    st.loopValid = true;
}
} // namespace

// Finds where the audio starts, then fills the stroke from the section's fields and the decode.
// The stroke is left untouched when false is returned, be it for bad bounds, no fitting start or a
// cancel.
bool decodeStrokeSection (const std::uint8_t* data, std::size_t size, const Info& info,
                          const Section& section, int strokeIndex, Stroke& stroke,
                          const std::function<bool()>& cancelled)
{
    if (data == nullptr || section.end > size || section.start > section.end || section.length < 49
        || section.end - section.start != section.length)
        return false;
    const auto* d = data + section.start;

    const int hint = d[8];
    Candidates cand;
    // A usable hint is tried first; newer files also try the other count, 3 - hint, while legacy
    // files rely on the hint alone. Without a hint, legacy files try stereo first and newer ones
    // mono.
    if (hint == 1 || hint == 2)
    {
        cand.channels[cand.count++] = hint;
        if (! info.legacy)
            cand.channels[cand.count++] = 3 - hint;
    }
    else if (info.legacy)
        cand = { 2, { 2, 1 } };
    else
        cand = { 2, { 1, 2 } };

    StreamResult taken, trial;
    int channels = 1;
    bool stop = false;
    bool found = false;
    if (info.legacy)
    {
        // The loose pass runs only when the strict one found nothing and was not cancelled.
        found = findStrokeStopAt (data, section, true, cand, taken, trial, channels, cancelled, stop)
             || (! stop && findStrokeStopAt (data, section, false, cand, taken, trial, channels, cancelled, stop));
    }
    else
    {
        found = findNewer (data, info, section, cand, trial, channels, cancelled, stop);
        if (found)
            std::swap (taken, trial);
    }
    if (! found || stop)
        return false;

    stroke.index = strokeIndex;
    stroke.id = u32 (d);
    stroke.channels = channels;
    const auto rate = u16 (d + 6);
    stroke.sampleRate = rate < 8000 ? 35002 : std::int32_t (rate);
    stroke.rootKey = d[5] >= 128 ? 60 : d[5];
    const auto gain = u24 (d + 9);
    // 20 fractional bits: 0x080000 is a gain of 0.5. A stored 0 means unity, not silence.
    stroke.gain = gain == 0 ? 1.0 : double (gain) / 1048576.0;
    // Must come before the moves below, which empty the marks and samples it reads. Channel 0's
    // size is the length in frames.
    placeLoop (d, channels, taken.marks, taken.pcm[0].size(), stroke);

    stroke.pcm[0] = std::move (taken.pcm[0]);
    // Drops a right channel left from earlier use of the same Stroke when this one is mono.
    stroke.pcm[1].clear();
    if (channels == 2)
        stroke.pcm[1] = std::move (taken.pcm[1]);
    stroke.marks = std::move (taken.marks);
    return true;
}
} // namespace nsmp
