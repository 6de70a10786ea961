/* Writes the pad-format fuzz seeds (fuzz/seeds/PadFormats) with the decoder library:
 *   cc fuzz/make-pad-seeds.c -lsndfile -lm -o /tmp/pad-seeds && (cd fuzz/seeds/PadFormats && /tmp/pad-seeds)
 */
#include <math.h>
#include <sndfile.h>

static void write (const char* name, int format, int channels)
{
    SF_INFO info = { 0 };
    info.samplerate = 22050;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open (name, SFM_WRITE, &info);
    if (f == NULL)
        return;
    float frame[2];
    for (int i = 0; i < 1200; ++i)
    {
        frame[0] = 0.4f * (float) sin (i * 0.07);
        frame[1] = 0.3f * (float) sin (i * 0.11);
        sf_writef_float (f, frame, 1);
    }
    sf_close (f);
}

int main (void)
{
    write ("C.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2);
    write ("D.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1);
    write ("E.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2);
    write ("F.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2);
    write ("G.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1);
    return 0;
}
