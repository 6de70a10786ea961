// Test-side writer of NS4 program images, with its own copy of the image layout.
#include "support/Ns4ImageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace testsupport
{
namespace
{
// index section "name" bits of layer A [B [C]] [q...] [min N] T|N
const char* const kLayout = R"rows(
0 m "file type" 64-95 N
1 m "file version" 160-167 N
2 m "file version again" 376-383 N
3 m "bank" 101-103 T
4 m "location in bank" 114-119 T
5 m "checksum" 192-223 N
6 m "split on/off" 392 T
7 m "KB zones 1-2 split point on/off" 393 T
8 m "KB zones 2-3 split point on/off" 394 T
9 m "KB zones 3-4 split point on/off" 395 T
10 m "KB zones 1-2 split point" 396-399 T
11 m "KB zones 2-3 split point" 400-403 T
12 m "KB zones 3-4 split point" 404-407 T
13 m "KB zones 1-2 split point Xfade" 408-409 T
14 m "KB zones 2-3 split point Xfade" 410-411 T
15 m "KB zones 3-4 split point Xfade" 412-413 T
16 m "program transpose on/off" 414 T
17 m "program transpose amount" 415-418 T
18 m "FX comp global on/off" 431 T
19 m "FX delay global on/off" 432 T
20 m "FX reverb global on/off" 433 T
21 m "organ section on/off" 668 T
22 m "piano section on/off" 669 T
23 m "synth section on/off" 670 T
24 m "organ section on/off (layer scene II)" 671 T
25 m "piano section on/off (layer scene II)" 672 T
26 m "synth section on/off (layer scene II)" 673 T
27 m "which layer scene is active" 674 T
28 m "FX on/off" 699 T
29 m "organ pstick on/off" 820 T
30 m "organ rotary spkr on/off" 824 T
31 m "rotary spkr drive" 836-842 T
32 m "rotary spkr stop position" 860-862 T
33 m "rotary spkr stop on/off" 866 T
34 m "rotary spkr slow/fast" 867 T
35 m "organ vib/chorus type" 874-880 T
36 m "synth arp group on/off" 3205 T
37 m "synth KB hold on/off" 3207 T
38 m "organ FX mod 1 on/off" 1392 T
39 m "organ FX mod 1 MST CLK on/off" 1393 T
40 m "organ FX mod 1 rate" 1394-1400 q39 T
41 m "organ FX mod 1 amount" 1425-1431 T
42 m "organ FX mod 1 mode" 1456-1459 T
43 m "organ FX mod 2 on/off" 1460 T
44 m "organ FX mod 2 rate" 1461-1467 T
45 m "organ FX mod 2 amount" 1492-1498 T
46 m "organ FX mod 2 mode" 1523-1526 T
47 m "organ FX amp sim/EQ on/off" 1527 T
48 m "organ FX amp sim/EQ treb" 1528-1534 T
49 m "organ FX amp sim/EQ mid" 1535-1541 q53 T
50 m "organ FX amp sim/EQ bass" 1542-1548 T
51 m "organ FX amp sim/EQ freq" 1549-1555 T
52 m "organ FX amp sim/EQ drive" 1580-1586 T
53 m "organ FX amp sim/EQ mode" 1797-1800 T
54 m "organ FX comp on/off" 1615 T
55 m "organ FX comp amount" 1616-1622 T
56 m "organ FX comp response" 1623 T
57 m "organ FX delay on/off" 1624 T
58 m "organ FX delay tempo MST CLK on/off" 1625 T
59 m "organ FX delay tempo" 1626-1632 q58 T
60 m "organ FX delay mix" 1685-1691 T
61 m "organ FX delay normal/analog" 1716 T
62 m "organ FX delay ping pong on/off" 1717 T
63 m "organ FX delay filter type" 1718-1719 T
64 m "organ FX delay feedback" 1720-1726 T
65 m "organ FX delay effects" 1751-1754 T
66 m "organ FX reverb on/off" 1755 T
67 m "organ FX reverb amount" 1756-1762 T
68 m "organ FX reverb dark/bright" 1787-1788 T
69 m "organ FX reverb type" 1789-1792 T
70 o "layer on/off" 754 753 T
71 o "layer on/off (scene II)" 757 756 T
72 o "volume" 758-764 789-795 T
73 o "KB zones" 896-899 1144-1147 q7/8/9 T
74 o "octave shift" 900-903 1148-1151 T
75 o "organ susped on/off" 904 1152 T
76 o "organ model" 905-907 1153-1155 T
77 o "preset on/off" 908 1156 T
78 o "drawbar 1" 928-931 1176-1179 q76 T
79 o "drawbar 2" 947-950 1195-1198 q76 T
80 o "drawbar 3" 966-969 1214-1217 q76 T
81 o "drawbar 4" 985-988 1233-1236 q76 T
82 o "drawbar 5" 1004-1007 1252-1255 q76 T
83 o "drawbar 6" 1023-1026 1271-1274 q76 T
84 o "drawbar 7" 1042-1045 1290-1293 q76 T
85 o "drawbar 8" 1061-1064 1309-1312 q76 T
86 o "drawbar 9" 1080-1083 1328-1331 q76 T
87 o "vib/chorus on/off" 1120 1368 T
88 o "percussion on/off" 1121 1369 T
89 o "perc harm 3rd on/off" 1122 1370 T
90 o "perc decay fast on/off" 1123 1371 T
91 o "perc vol soft on/off" 1124 1372 T
92 p "layer on/off" 1834 1833 T
93 p "layer on/off (scene II)" 1837 1836 T
94 p "volume" 1838-1844 1869-1875 T
95 p "KB zones" 1936-1939 2032-2035 q7/8/9 T
96 p "octave shift" 1940-1943 2036-2039 T
97 p "pstick on/off" 1944 2040 T
98 p "susped on/off" 1945 2041 T
99 p "piano type" 1946-1948 2042-2044 T
100 p "piano model slot" 1949-1953 2045-2049 T
101 p "piano model variation" 1954-1955 2050-2051 T
102 p "piano model ID/name" 1956-1987 2052-2083 N
103 p "soft rel on/off" 1988 2084 T
104 p "string res on/off" 1989 2085 T
105 p "pedal noise on/off" 1990 2086 T
106 p "touch" 1991-1992 2087-2088 T
107 p "unison level" 1993-1994 2089-2090 N
108 p "dyn comp" 1995-1996 2091-2092 N
109 p "timbre" 1998-2000 2094-2096 q99 T
110 p "FX mod 1 on/off" 2128 2568 T
111 p "FX mod 1 MST CLK on/off" 2129 2569 T
112 p "FX mod 1 rate" 2130-2136 2570-2576 q111 T
113 p "FX mod 1 amount" 2161-2167 2601-2607 T
114 p "FX mod 1 mode" 2192-2195 2632-2635 T
115 p "FX mod 2 on/off" 2196 2636 T
116 p "FX mod 2 rate" 2197-2203 2637-2643 T
117 p "FX mod 2 amount" 2228-2234 2668-2674 T
118 p "FX mod 2 mode" 2259-2262 2699-2702 T
119 p "FX amp sim/EQ on/off" 2263 2703 T
120 p "FX amp sim/EQ treb" 2264-2270 2704-2710 T
121 p "FX amp sim/EQ mid" 2271-2277 2711-2717 q125 T
122 p "FX amp sim/EQ bass" 2278-2284 2718-2724 T
123 p "FX amp sim/EQ freq" 2285-2291 2725-2731 T
124 p "FX amp sim/EQ drive" 2316-2322 2756-2762 T
125 p "FX amp sim/EQ mode" 2533-2536 2973-2976 T
126 p "FX comp on/off" 2351 2791 T
127 p "FX comp amount" 2352-2358 2792-2798 T
128 p "FX comp response" 2359 2799 T
129 p "FX delay on/off" 2360 2800 T
130 p "FX delay tempo MST CLK on/off" 2361 2801 T
131 p "FX delay tempo" 2362-2368 2802-2808 q130 T
132 p "FX delay mix" 2421-2427 2861-2867 T
133 p "FX delay normal/analog" 2452 2892 T
134 p "FX delay ping pong on/off" 2453 2893 T
135 p "FX delay filter type" 2454-2455 2894-2895 T
136 p "FX delay feedback" 2456-2462 2896-2902 T
137 p "FX delay effects" 2487-2490 2927-2930 T
138 p "FX reverb on/off" 2491 2931 T
139 p "FX reverb amount" 2492-2498 2932-2938 T
140 p "FX reverb dark/bright" 2523-2524 2963-2964 T
141 p "FX reverb type" 2525-2528 2965-2968 T
142 y "layer on/off" 3012 3011 3010 T
143 y "layer on/off (scene II)" 3017 3016 3015 T
144 y "volume" 3018-3024 3049-3055 3080-3086 T
145 y "pan" 3111-3116 3142-3147 3173-3178 T
146 y "samples/analog" 3256 3664 4072 T
147 y "sample slot" 3262-3273 3670-3681 4078-4089 N
148 y "sample ID/name" 3274-3305 3682-3713 4090-4121 N
149 y "sample options" 4597-4598 4981-4982 5365-5366 T
150 y "sample bright on/off" 4826 5210 5594 T
151 y "KB zones" 3306-3309 3714-3717 4122-4125 q7/8/9 T
152 y "octave shift" 3310-3313 3718-3721 4126-4129 T
153 y "pstick on/off" 3314 3722 4130 T
154 y "pstick rng" 3315-3318 3723-3726 4131-4134 T
155 y "susped on/off" 3319 3727 4135 T
156 y "vibrato mode" 3320-3322 3728-3730 4136-4138 T
157 y "vibrato delay" 3620-3624 4028-4032 4436-4440 T
158 y "vibrato rate" 4813-4819 5197-5203 5581-5587 T
159 y "vibrato amount" 4820-4825 5204-5209 5588-5593 T
160 y "mono on/off" 3326 3734 4142 T
161 y "legato on/off" 3325 3733 4141 T
162 y "voice priority" 3327-3328 3735-3736 4143-4144 T
163 y "glide" 3329-3335 3737-3743 4145-4151 T
164 y "KB hold" 3382 3790 4198 T
165 y "arpeggiator run on/off" 3383 3791 4199 T
166 y "arpeggiator mode" 3384-3385 3792-3793 4200-4201 T
167 y "arp pattern on/off" 3386 3794 4202 T
168 y "KB sync on/off" 3387 3795 4203 T
169 y "arp range/env" 3388-3394 3796-3802 4204-4210 T
170 y "arp direction" 3419-3420 3827-3828 4235-4236 T
171 y "arp zigzag on/off" 3421 3829 4237 T
172 y "arp MST CLK on/off" 3422 3830 4238 T
173 y "arp rate/time" 3423-3429 3831-3837 4239-4245 q172 T
174 y "arp pattern length" 3454-3457 3862-3865 4270-4273 T
175 y "arpeggiator accent" 3458-3489 3866-3897 4274-4305 N
176 y "arpeggiator gate" 3490-3521 3898-3929 4306-4337 N
177 y "arpeggiator pan" 3522-3553 3930-3961 4338-4369 N
178 y "unison level" 3554-3555 3962-3963 4370-4371 N
179 y "extern on/off" 3336 3744 4152 T
180 y "extern program" 3367-3373 3775-3781 4183-4189 N
181 y "extern CC VAL1" 3556-3562 3964-3970 4372-4378 N
182 y "extern CC VAL2" 3587-3593 3995-4001 4403-4409 N
183 y "analog type (knob 1)" 4482-4483 4866-4867 5250-5251 T
184 y "analog cat (knob 2)" 4487-4489 4871-4873 5255-5257 q183 T
185 y "analog wave/partial (knob 3)" 4491-4496 4875-4880 5259-5264 q183/184 T
186 y "osc ctrl" 4497-4503 4881-4887 5265-5271 T
187 y "pitch fine" 4528-4534 4912-4918 5296-5302 T
188 y "pitch coarse" 4535-4540 4919-4924 5303-5308 T
189 y "osc env attack" 4543-4549 4927-4933 5311-5317 T
190 y "osc env decay" 4550-4556 4934-4940 5318-5324 T
191 y "osc env release" 4557-4563 4941-4947 5325-5331 T
192 y "osc env amt" 4564-4570 4948-4954 5332-5338 T
193 y "osc env-to-pitch on/off" 4595 4979 5363 T
194 y "osc env velocity on/off" 4596 4980 5364 T
195 y "LFO target" 4599-4600 4983-4984 5367-5368 T
196 y "LFO shape" 4601-4603 4985-4987 5369-5371 T
197 y "LFO mst clk on/off" 4604 4988 5372 T
198 y "LFO rate/time" 4605-4611 4989-4995 5373-5379 q197 T
199 y "LFO mod amt" 4636-4642 5020-5026 5404-5410 q195 T
200 y "amp env attack" 4667-4673 5051-5057 5435-5441 T
201 y "amp env decay" 4674-4680 5058-5064 5442-5448 T
202 y "amp env release" 4681-4687 5065-5071 5449-5455 T
203 y "amp env velocity" 4688-4689 5072-5073 5456-5457 N
204 y "filter on/off" 4812 5196 5580 T
205 y "filter type" 4690-4692 5074-5076 5458-5460 T
206 y "filter freq" 4693-4699 5077-5083 5461-5467 T
207 y "filter resonance / freq HP" 4724-4730 5108-5114 5492-5498 q205 T
208 y "filter track" 4755-4756 5139-5140 5523-5524 T
209 y "filter drive" 4757-4758 5141-5142 5525-5526 N
210 y "filter env amt" 4759-4765 5143-5149 5527-5533 T
211 y "filter env attack" 4790-4796 5174-5180 5558-5564 T
212 y "filter env decay" 4797-4803 5181-5187 5565-5571 T
213 y "filter env release" 4804-4810 5188-5194 5572-5578 T
214 y "filter velocity on/off" 4811 5195 5579 T
215 y "FX mod 1 on/off" 5632 6072 6512 T
216 y "FX mod 1 MST CLK on/off" 5633 6073 6513 T
217 y "FX mod 1 rate" 5634-5640 6074-6080 6514-6520 q216 T
218 y "FX mod 1 amount" 5665-5671 6105-6111 6545-6551 T
219 y "FX mod 1 mode" 5696-5699 6136-6139 6576-6579 T
220 y "FX mod 2 on/off" 5700 6140 6580 T
221 y "FX mod 2 rate" 5701-5707 6141-6147 6581-6587 T
222 y "FX mod 2 amount" 5732-5738 6172-6178 6612-6618 T
223 y "FX mod 2 mode" 5763-5766 6203-6206 6643-6646 T
224 y "FX amp sim/EQ on/off" 5767 6207 6647 T
225 y "FX amp sim/EQ treb" 5768-5774 6208-6214 6648-6654 T
226 y "FX amp sim/EQ mid" 5775-5781 6215-6221 6655-6661 q230 T
227 y "FX amp sim/EQ bass" 5782-5788 6222-6228 6662-6668 T
228 y "FX amp sim/EQ freq" 5789-5795 6229-6235 6669-6675 T
229 y "FX amp sim/EQ drive" 5820-5826 6260-6266 6700-6706 T
230 y "FX amp sim/EQ mode" 6037-6040 6477-6480 6917-6920 T
231 y "FX comp on/off" 5855 6295 6735 T
232 y "FX comp amount" 5856-5862 6296-6302 6736-6742 T
233 y "FX comp response" 5863 6303 6743 T
234 y "FX delay on/off" 5864 6304 6744 T
235 y "FX delay tempo MST CLK on/off" 5865 6305 6745 T
236 y "FX delay tempo" 5866-5872 6306-6312 6746-6752 q235 T
237 y "FX delay mix" 5925-5931 6365-6371 6805-6811 T
238 y "FX delay normal/analog" 5956 6396 6836 T
239 y "FX delay ping pong on/off" 5957 6397 6837 T
240 y "FX delay filter type" 5958-5959 6398-6399 6838-6839 T
241 y "FX delay feedback" 5960-5966 6400-6406 6840-6846 T
242 y "FX delay effects" 5991-5994 6431-6434 6871-6874 T
243 y "FX reverb on/off" 5995 6435 6875 T
244 y "FX reverb amount" 5996-6002 6436-6442 6876-6882 T
245 y "FX reverb dark/bright" 6027-6028 6467-6468 6907-6908 T
246 y "FX reverb type" 6029-6032 6469-6472 6909-6912 T
247 m "master clock tempo" 419-426 N
248 m "master clock keyboard sync" 427-428 T
249 m "aux keyboard curve" 675-676 T
250 m "aux keyboard" 677 min 310 T
251 m "organ output (per-program routing)" 678-679 T
252 m "rotary output (per-program routing)" 680-682 T
253 m "piano A output (per-program routing)" 683-684 T
254 m "piano B output (per-program routing)" 685-687 T
255 m "synth A output (per-program routing)" 688-689 T
256 m "synth B output (per-program routing)" 690-692 T
257 m "synth C output (per-program routing)" 693-695 T
258 m "pedal tap tempo" 700 T
259 m "pedal layer scene" 701 min 309 T
260 m "organ aux keyboard layers" 857-858 min 310 T
261 m "organ rotary type" 863 T
262 m "organ polyphonic percussion" 864 T
263 m "piano aux keyboard layers" 1903-1904 min 310 T
264 m "synth multi-layer filter" 3204 T
265 m "synth multi-layer LFO" 3206 T
266 m "synth aux keyboard layers" 3208-3210 min 310 T
267 y "extern keyboard velocity" 3337-3338 3745-3746 4153-4154 T
268 y "extern mod wheel" 3339 3747 4155 T
269 y "extern aftertouch" 3340 3748 4156 T
270 y "extern control pedal" 3341 3749 4157 T
271 y "extern swell pedal" 3342 3750 4158 T
272 y "extern CC number 1" 3343-3349 3751-3757 4159-4165 N
273 y "extern send on load" 3350 3758 4166 T
274 y "extern program change LSB" 3351-3358 3759-3766 4167-4174 N
275 y "extern program change MSB" 3359-3366 3767-3774 4175-4182 N
276 y "extern volume pedal" 3374 3782 4190 T
277 y "extern CC number 2" 3375-3381 3783-3789 4191-4197 N
)rows";

struct Row
{
    char section;
    std::string name;
    std::vector<std::pair<int, int>> ranges;
};

[[noreturn]] void fail (const std::string& what)
{
    std::fprintf (stderr, "Ns4ImageWriter: %s\n", what.c_str());
    std::abort();
}

const std::vector<Row>& layout()
{
    static const std::vector<Row> rows = []
    {
        std::vector<Row> out;
        std::istringstream in (kLayout);
        std::string line;
        while (std::getline (in, line))
        {
            if (line.empty())
                continue;
            Row r;
            const auto q1 = line.find ('"'), q2 = line.rfind ('"');
            r.section = line[line.find (' ') + 1];
            r.name = line.substr (q1 + 1, q2 - q1 - 1);
            std::istringstream rest (line.substr (q2 + 1));
            std::string token;
            while (rest >> token)
            {
                if (token == "min")
                {
                    rest >> token;
                    continue;
                }
                if (token[0] < '0' || token[0] > '9')
                    continue;
                const auto dash = token.find ('-');
                const int a = std::atoi (token.c_str());
                const int b = dash == std::string::npos ? a : std::atoi (token.c_str() + dash + 1);
                r.ranges.emplace_back (a, b);
            }
            out.push_back (r);
        }
        return out;
    }();
    return rows;
}

const Row& find (char section, const std::string& name)
{
    for (const auto& r : layout())
        if (r.section == section && r.name == name)
            return r;
    fail (std::string ("no field ") + section + ":" + name);
}

// The morphable fields: value width w, neutral amount.
struct MorphField
{
    char section;
    const char* name;
    int width;
    int neutral;
};

std::vector<MorphField> morphFields()
{
    std::vector<MorphField> out;
    const char* organFx[] = { "organ FX mod 1 rate", "organ FX mod 1 amount", "organ FX mod 2 rate",
                              "organ FX mod 2 amount", "organ FX amp sim/EQ freq", "organ FX amp sim/EQ drive",
                              "organ FX delay mix", "organ FX delay feedback", "organ FX reverb amount" };
    const char* layerFx[] = { "FX mod 1 rate", "FX mod 1 amount", "FX mod 2 rate", "FX mod 2 amount",
                              "FX amp sim/EQ freq", "FX amp sim/EQ drive", "FX delay mix", "FX delay feedback",
                              "FX reverb amount" };
    const char* synth[] = { "arp range/env", "arp rate/time", "extern CC VAL1", "extern CC VAL2", "osc ctrl",
                            "LFO rate/time", "LFO mod amt", "filter freq", "filter resonance / freq HP",
                            "filter env amt" };
    for (auto* n : organFx)
        out.push_back ({ 'm', n, 7, 127 });
    out.push_back ({ 'm', "organ FX delay tempo", 14, 16383 });
    for (char s : { 'o', 'p', 'y' })
        out.push_back ({ s, "volume", 7, 127 });
    for (char s : { 'p', 'y' })
    {
        for (auto* n : layerFx)
            out.push_back ({ s, n, 7, 127 });
        out.push_back ({ s, "FX delay tempo", 14, 16383 });
    }
    for (auto* n : synth)
        out.push_back ({ 'y', n, 7, 127 });
    out.push_back ({ 'y', "osc env amt", 7, 120 });
    static const char* bars[] = { "drawbar 1", "drawbar 2", "drawbar 3", "drawbar 4", "drawbar 5",
                                  "drawbar 6", "drawbar 7", "drawbar 8", "drawbar 9" };
    for (auto* n : bars)
        out.push_back ({ 'o', n, 4, 8 });
    return out;
}

const MorphField* morphField (char section, const std::string& name)
{
    static const auto all = morphFields();
    for (const auto& m : all)
        if (m.section == section && name == m.name)
            return &m;
    return nullptr;
}
} // namespace

Ns4ImageWriter::Ns4ImageWriter (std::size_t size, const char* type, std::uint32_t version, bool neutralMorphs)
    : bytes (size, 0)
{
    if (size >= 4)
        std::memcpy (bytes.data(), "CBIN", 4);
    if (size >= 12 && type != nullptr)
        std::memcpy (bytes.data() + 8, type, std::min<std::size_t> (4, std::strlen (type)));
    if (size >= 48)
        setVersion (version);
    if (! neutralMorphs)
        return;
    for (const auto& m : morphFields())
    {
        const auto& row = find (m.section, m.name);
        for (int i = 0; i < (int) row.ranges.size(); ++i)
            for (int s = 0; s < 3; ++s)
            {
                const int first = row.ranges[(size_t) i].first + m.width + s * (m.width + 1);
                if ((std::size_t) (first + m.width) / 8 < bytes.size())
                    setBits (first, first + m.width, (std::uint64_t) m.neutral);
            }
    }
}

Ns4ImageWriter& Ns4ImageWriter::setVersion (std::uint32_t version)
{
    for (int k = 0; k < 4; ++k)
        bytes[44 + (size_t) k] = (std::uint8_t) (version >> (24 - 8 * k));
    return *this;
}

Ns4ImageWriter& Ns4ImageWriter::setBits (int first, int last, std::uint64_t raw)
{
    const int width = last - first + 1;
    if (first < 0 || width < 1 || width > 64 || (std::size_t) (last / 8) >= bytes.size())
        fail ("bits " + std::to_string (first) + "-" + std::to_string (last) + " outside the image");
    if (width < 64 && (raw >> width) != 0)
        fail ("value " + std::to_string (raw) + " wider than " + std::to_string (width) + " bits");
    for (int n = first; n <= last; ++n)
    {
        const bool bit = ((raw >> (last - n)) & 1u) != 0;
        const auto mask = (std::uint8_t) (0x80u >> (n % 8));
        bytes[(size_t) n / 8] = (std::uint8_t) (bit ? (bytes[(size_t) n / 8] | mask) : (bytes[(size_t) n / 8] & ~mask));
    }
    return *this;
}

Ns4ImageWriter& Ns4ImageWriter::set (char section, const std::string& name, int instance, std::uint64_t raw)
{
    const auto r = range (section, name, instance);
    return setBits (r.first, r.last, raw);
}

Ns4ImageWriter& Ns4ImageWriter::setMorph (char section, const std::string& name, int instance, int source,
                                          std::uint64_t amount)
{
    const auto* m = morphField (section, name);
    if (m == nullptr || source < 0 || source > 2)
        fail ("no morph for " + name);
    const auto r = range (section, name, instance);
    const int first = r.first + m->width + source * (m->width + 1);
    return setBits (first, first + m->width, amount);
}

Ns4ImageWriter::Range Ns4ImageWriter::range (char section, const std::string& name, int instance)
{
    const auto& row = find (section, name);
    if (instance < 0 || instance >= (int) row.ranges.size())
        fail ("no instance " + std::to_string (instance) + " of " + name);
    return { row.ranges[(size_t) instance].first, row.ranges[(size_t) instance].second };
}

int Ns4ImageWriter::instances (char section, const std::string& name)
{
    return (int) find (section, name).ranges.size();
}

bool Ns4ImageWriter::morphable (char section, const std::string& name)
{
    return morphField (section, name) != nullptr;
}

std::vector<std::pair<char, std::string>> Ns4ImageWriter::allFields()
{
    std::vector<std::pair<char, std::string>> out;
    for (const auto& r : layout())
        out.emplace_back (r.section, r.name);
    return out;
}
} // namespace testsupport
