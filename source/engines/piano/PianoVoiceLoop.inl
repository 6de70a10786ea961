// The per-sample loop of one piano voice, included by PianoVoice.cpp once for each
// vector width it is compiled for (TAVOLIN_VOICE_LOOP names the instance). The
// kernel type supplies the interpolated coefficients and the dot products; the
// rest is the same for every width.
//
// Each stretch of up to kStretch samples runs in two passes. The first walks the
// position, loop and envelopes (a serial chain of conversions per sample) and notes
// where to read and at what gain; the second reads and mixes, its samples
// independent of each other so that the processor overlaps them.

template <class Kernel>
void TAVOLIN_VOICE_LOOP (VoiceRun& r)
{
    constexpr int kStretch = 64;

    TapFolder folder { r.looping, r.looped, r.loopStart, r.loopEnd, r.loopLength, (std::int64_t) r.frames };

    // Locals: the output stores are floats and could otherwise alias the run's fields.
    const float* const row = r.row;
    const std::int16_t* const pcm0 = r.pcm0;
    const std::int16_t* const pcm1 = r.pcm1;
    float* const left = r.left;
    float* const right = r.right;
    float* const own = r.own;
    const float panL = r.panL, panR = r.panR, gain = r.gain;
    const double rate = r.rate, decay = r.decay, loopDecay = r.loopDecay;
    const bool stereo = r.stereo, looping = r.looping, fades = r.fades, checksLevel = r.checksLevel;
    const bool loopEnvelope = r.loopEnvelope;
    const std::int64_t directEnd = r.directEnd, loopStart = r.loopStart;
    const double loopStartAt = (double) r.loopStart;
    const double loopEndAt = (double) r.loopEnd;
    const double loopLengthOf = (double) r.loopLength;
    const double frames = r.frames;
    const int n = r.n;

    double position = r.position;
    double level = r.level;
    double loopLevel = r.loopLevel;
    bool looped = r.looped;
    bool ended = false;

    std::int64_t first[kStretch]; // first tap's source index
    int phase[kStretch];          // kernel phase
    float weight[kStretch];       // its interpolation weight
    float level32[kStretch];      // output gain
    bool wrapped[kStretch];       // looped at that sample (taps before the loop fold)

    for (int start = 0; start < n && ! ended; start += kStretch)
    {
        const int count = std::min (kStretch, n - start);
        int m = 0;
        bool jumped = false; // the position wrapped back inside the stretch

        // The usual stretch of a held voice: no level to watch, and the position stays
        // short of the loop's end (or the recording's) with a sample to spare. Its
        // positions are then a start plus multiples of the rate, free of a chain from
        // sample to sample, and the loop runs in vectors.
        const double limit = looping ? loopEndAt : frames;
        if (! checksLevel && ! loopEnvelope && position + (count + 1) * rate < limit)
        {
            const auto base = (std::int64_t) position; // position is never negative
            const double offset = position - (double) base;
            const float lv = (float) (level * loopLevel) * gain;
            for (int k = 0; k < count; ++k)
            {
                const double at = offset + k * rate;
                const int w = (int) at;
                const float q = (float) (at - w) * 256.0f;
                const int p = std::min ((int) q, 255);
                first[k] = base + w - 7;
                phase[k] = p;
                weight[k] = q - (float) p;
                level32[k] = lv;
                wrapped[k] = looped;
            }
            m = count;
            position = (double) base + (offset + count * rate);
        }

        for (; m < count; ++m)
        {
            if (looping)
            {
                if (position >= loopEndAt)
                {
                    // One remainder, whatever the rate: the position lands in [loopStart, loopEnd).
                    position -= std::floor ((position - loopStartAt) / loopLengthOf) * loopLengthOf;
                    if (position >= loopEndAt)
                        position -= loopLengthOf;
                    if (position < loopStartAt)
                        position += loopLengthOf;
                    looped = true;
                    jumped = true;
                }
            }
            else if (position >= frames)
            {
                ended = true;
                break;
            }

            const auto whole = (std::int64_t) position; // position is never negative
            const float q = (float) (position - (double) whole) * 256.0f;
            int p = (int) q;
            if (p > 255)
                p = 255;
            first[m] = whole - 7;
            phase[m] = p;
            weight[m] = q - (float) p;
            level32[m] = (float) (level * loopLevel) * gain;
            wrapped[m] = looped;

            if (checksLevel)
            {
                if (fades)
                    level *= decay;
                if (level < kVoiceEnd)
                {
                    ended = true;
                    ++m;
                    break;
                }
            }

            if (loopEnvelope && position >= loopStartAt)
            {
                loopLevel *= loopDecay;
                if (loopLevel < kVoiceEnd)
                {
                    ended = true;
                    ++m;
                    break;
                }
            }

            position += rate;
        }

        // Second pass: the reads, each sample on its own. When the position only
        // advanced and the stretch's first and last windows lie inside the samples, so
        // do all between: no per-sample bounds tests.
        float x0[resample::kTaps];
        float x1[resample::kTaps];
        float outL[kStretch];
        float outR[kStretch];
        const bool direct = m > 0 && ! jumped && first[0] >= (wrapped[0] ? loopStart : 0)
                            && first[m - 1] + 16 <= directEnd;
        if (direct && stereo)
        {
            for (int k = 0; k < m; ++k)
            {
                const Kernel kernel (row, phase[k], weight[k]);
                kernel.apply2 (pcm0 + first[k], pcm1 + first[k], outL[k], outR[k]);
            }
        }
        else if (direct)
        {
            for (int k = 0; k < m; ++k)
            {
                const Kernel kernel (row, phase[k], weight[k]);
                outL[k] = outR[k] = kernel.apply (pcm0 + first[k]);
            }
        }
        else for (int k = 0; k < m; ++k)
        {
            const Kernel kernel (row, phase[k], weight[k]);
            const std::int64_t at = first[k];
            float xl, xr;
            if (at >= (wrapped[k] ? loopStart : 0) && at + 16 <= directEnd)
            {
                if (stereo)
                    kernel.apply2 (pcm0 + at, pcm1 + at, xl, xr);
                else
                    xl = xr = kernel.apply (pcm0 + at);
            }
            else
            {
                folder.looped = wrapped[k];
                folder.read (*r.pcm[0], at, x0);
                if (stereo)
                {
                    folder.read (*r.pcm[1], at, x1);
                    kernel.apply2 (x0, x1, xl, xr);
                }
                else
                    xl = xr = kernel.apply (x0);
            }
            outL[k] = xl;
            outR[k] = xr;
        }

        // Third pass: the mix, in whole vectors.
        float* const l = left + start;
        float* const rr = right + start;
        for (int k = 0; k < m; ++k)
        {
            const float g = level32[k];
            l[k] += outL[k] * g * panL;
            rr[k] += outR[k] * g * panR;
        }
        if (own != nullptr)
        {
            float* const o = own + start;
            for (int k = 0; k < m; ++k)
                o[k] += (outL[k] * panL + outR[k] * panR) * 0.5f * level32[k];
        }
    }

    r.position = position;
    r.level = level;
    r.loopLevel = loopLevel;
    r.looped = looped;
    r.ended = ended;
}
