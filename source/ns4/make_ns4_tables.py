#!/usr/bin/env python3
"""Writes Ns4Tables.cpp: the NS4 program image layout (field bit ranges, qualifiers,
minimum versions), the value text of every raw value of every field with texts, the
morph records, and the piano and sample name tables.

Run from anywhere: python3 source/ns4/make_ns4_tables.py
The choices made where the value texts are not fixed by the image format are listed
in ns4-tables.md beside this script."""
import math
import os
import re

here = os.path.dirname(os.path.abspath(__file__))

# One line per field: index, section, name, bit ranges of layer A, B, C (a single
# number is a one-bit field), "q" with qualifier indices, "min" with a minimum
# version, then T (value texts) or N (plain number).
FIELD_ROWS = r"""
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
"""

PIANO_NAMES = r"""
17138523 "Baby Upright XL"; 27369483 "EP4 Mk5 80s Lrg"; 39747024 "EPiano 1    Mk I"; 44458426 "EP6 Sparkletop Med"; 46808502 "MKS20 A.Piano1 Lrg"; 60419209 "EP5 BrightTines Med"; 74155070 "Hybrid EP Sml"; 75048103 "Amber Upright Med"; 79517330 "White Grand Sml"; 83415724 "MK80 E.Piano1 Lrg"; 95105963 "Romantic Upright Lrg"; 107622570 "EP5 Bright Tines"; 108271919 "Pearl Upright XL"; 123111285 "Felt Upright Sml"; 154444019 "DX7 FullTines Lrg"; 183016914 "French Harpsi 1D"; 187935800 "Baby Upright XL"; 207530684 "Wurlitzer 1"; 212330674 "MK80 E.Piano3 Lrg"; 243137835 "Romantic Upright Sml"; 258105128 "BlueSwede Med"; 261125636 "Bambino Upright Med"; 266407908 "Concert Grand1   Med"; 268707526 "Bambino Upright"; 283188034 "Bambino Upright Med"; 283815828 "Studio Grand 1 Sml"; 287520029 "Baby Upright Lrg"; 288976520 "EP1 Deep Timbre Sml"; 307345050 "Ital Harpsich 1D"; 309099213 "Mellow Upright Sml"; 320440865 "Amber Upright XL"; 324042676 "Amber Upright Sml"; 344197536 "Royal Grand 3D Med"; 356988076 "Black Upright Sml"; 365709814 "MKS20 A.Piano2 Lrg"; 365904923 "ConcertGrand1Amb Lrg"; 375590295 "Ital Harpsich 1C DoubleStr"; 377618399 "Royal Grand 3D Lrg"; 384620219 "EP3 Shallow Close Lrg"; 396939640 "Ballad EP1 Sml"; 401488166 "EP8 Nefertiti XL"; 432404297 "EP8 Nefertiti Lrg"; 479866700 "DX7 RubbaTines Lrg"; 480670839 "EGrand 3 Sml"; 492200019 "EP8 Nefertiti Lrg"; 500449728 "Black Upright Med"; 541242237 "Black Upright Sml"; 550238836 "Clavinet D6 6.1"; 567658594 "Grand Lady D   Sml"; 582572064 "EP8 Nefertiti Sml"; 583641075 "French Harpsi 1D"; 621374537 "MKS20 E.Piano2 Lrg"; 628417658 "Ballad EP1 Med"; 629253435 "Silver Grand Med"; 657253844 "Wurlitzer 1"; 674127448 "DX RubbaTines Lrg"; 688630690 "Marimba mono"; 723876263 "Beethoven ForteP Lrg"; 732988994 "Rain Piano Sml"; 781352073 "Saloon Upright Sml"; 782409742 "EP5 BrightTines XL"; 804774953 "Felt Upright XL"; 806753372 "EGrand 3 Mono Sml"; 807146654 "Epiano7 Mk1 Med"; 815555303 "Ital Harpsich 1B Long"; 830333127 "ConcertGrand1Amb Med"; 835147299 "Bright Grand XL"; 842712216 "Saloon Upright Lrg"; 864430250 "DX7 RubbaRhodes Lrg"; 885618069 "Mellow Upright Sml"; 903899164 "French Harpsi 1C"; 910602750 "MKS20 E.Piano1 Lrg"; 926233160 "Marimba"; 928776492 "Velvet Grand XL"; 935475681 "Italian Grand Med"; 952591333 "Felt Upright Lrg"; 956797827 "Wurlitzer 1"; 967868505 "EP6 SparkleTop"; 987339280 "Rain Piano Sml"; 1028172211 "Bright Grand Sml"; 1028341268 "Studio Grand 2 Lrg"; 1033297165 "EP6 Sparkletop XL"; 1038564812 "EP1 Deep Timbre Sml"; 1061565078 "Mozart Forte Pno Lrg"; 1063364144 "Italian Grand Sml"; 1092762174 "EP7 Amped Tines Med"; 1118282659 "HonkyTonkUpright Sml"; 1118679182 "Silver Grand Sml"; 1119937090 "EP7 Amped Tines XL"; 1145892321 "EP1 Deep Timbre Lrg"; 1190348685 "Velvet Grand Sml"; 1193296669 "Wurlitzer 2 Lrg"; 1209279823 "White Grand XL"; 1214451683 "EPiano 2    Mk I ClosIdeal"; 1219887230 "Wurlitzer 2 XL"; 1220367946 "Ballad EP2 Sml"; 1224591879 "JD800 E.Piano    Lrg"; 1254657053 "Mellow Upright Lrg"; 1276180156 "Baby Upright Sml"; 1285991176 "Electric Grand 1"; 1308100258 "Mellow Upright Lrg"; 1318445188 "ConcertGrand1Amb Sml"; 1322309254 "EGrand 3 Sml"; 1326927691 "White Grand XL"; 1360501563 "Mozart FortePno XL"; 1361308817 "DX7 FullTines Lrg"; 1372604726 "Bambino Upright Sml"; 1387158669 "EP3 Shallow Close Sml"; 1393192103 "Royal Grand 3D Med"; 1398343093 "MK80 E.Piano2 Lrg"; 1421775413 "Baby Upright Sml"; 1423349205 "DigiGrand 1 Sml"; 1427094374 "Grand Imperial Med"; 1427641456 "Pearl Upright Sml"; 1428770264 "Mellow Upright XL"; 1435873431 "Silver Grand Med"; 1440419176 "French Harpsi 1E"; 1468716334 "Velvet Grand Lrg"; 1472884267 "DX7 FullTines Lrg"; 1474457778 "Wurlitzer 2 Lrg"; 1525153124 "Bambino Upright Sml"; 1531800887 "Romantic Upright Sml"; 1538961680 "Queen Upright Sml"; 1566956853 "Italian Grand Sml"; 1573841860 "White Grand Sml"; 1577777003 "EP8 Nefertiti Sml"; 1620690382 "Wurlitzer 1"; 1639450944 "Grand Imperial Sml"; 1649142593 "Italian Grand Lrg"; 1681139063 "EPiano 1    Mk I"; 1682039076 "EP3 Shallow Close Sml"; 1683224070 "Grand Imperial XL"; 1683313888 "Grand Imperial XL"; 1683948862 "Grand Upright Lrg"; 1691162699 "EP5 BrightTines XL"; 1700164841 "HonkyTonkUpright Sml"; 1708999631 "Bambino Upright XL"; 1721343204 "Bambino Upright Lrg"; 1754273483 "Felt Upright Med"; 1754986088 "EP8 Nefertiti XL"; 1767246786 "Studio Grand 1 Med"; 1770716052 "Soft Grand Lrg"; 1797778369 "BlueSwede Lrg"; 1804484905 "Mozart Forte Pno Med"; 1816211587 "Ital Harpsich 1D Lute"; 1830598260 "Soft Grand Med"; 1837054500 "Bright Grand Lrg"; 1842562946 "EPiano 4    Mk V ClosIdeal"; 1857221708 "Felt Upright Lrg"; 1866648560 "EP2 Ideal Timbre Sml"; 1884136199 "White Grand Lrg"; 1885350104 "DigiGrand 2 Sml"; 1891825629 "Felt Upright Med"; 1892862558 "Mozart Forte Pno Sml"; 1895896373 "Amber Upright Lrg"; 1901621402 "EP3 Shallow Close Lrg"; 1950520238 "EP4 Mk5 80s Sml"; 1960721720 "Wurlitzer 1"; 1985885425 "Silver EP Sml"; 1992408978 "Grand Imperial Lrg"; 1996984242 "Black Upright Sml"; 2003522678 "Hybrid EP Sml"; 2014653145 "Romantic Upright Med"; 2055917126 "Bright Grand Med"; 2091266687 "Silver Grand Lrg"; 2106870304 "Romantic Upright Lrg"; 2110246942 "Italian Grand XL"; 2126320162 "Wurlitzer 2"; 2127115499 "Concert Grand1   Sml"; 2167068377 "Mozart FortePno Med"; 2176860086 "HonkyTonkUpright Med"; 2187749074 "EP2 Ideal Timbre Lrg"; 2206039271 "Studio Grand 2 Med"; 2225963895 "EP7 Amped Tines"; 2234956184 "Grand Upright Med"; 2246544991 "BlueSwede Sml"; 2249755665 "Italian Grand XL"; 2276574696 "Bright Grand Med"; 2291657779 "Felt Upright XL"; 2320723413 "Velvet Grand Med"; 2338922106 "French Harpsi 1B"; 2358210918 "Queen Upright Lrg"; 2395608819 "Velvet Grand Sml"; 2403555546 "Black Upright Lrg"; 2417123209 "Baby Upright Lrg"; 2417406771 "EP8 Nefertiti    Lrg"; 2418304308 "Velvet Grand Lrg"; 2419398050 "Concert Grand1   Lrg"; 2424543327 "Mozart FortePno Lrg"; 2468882047 "White Grand Lrg"; 2469598719 "White Grand Med"; 2480280970 "Beethoven ForteP XL"; 2483469492 "EGrand 3 Amped Sml"; 2529447489 "Rain Piano Med"; 2529955573 "Studio Grand 2 Sml"; 2537323517 "Mellow Upright XL"; 2552789398 "Rain Piano Lrg"; 2560273594 "Bright Grand Lrg"; 2561777364 "Italian Grand Med"; 2561884335 "White Grand Med"; 2579339016 "EP6 Sparkletop Med"; 2580971339 "Ital Harpsich 1A Str"; 2599866890 "DigiGrand 2 Sml"; 2609807865 "Amber Upright Lrg"; 2616064581 "Clavinet D6 5.0"; 2617700379 "HonkyTonkUpright Med"; 2631961387 "Grand Lady D   Med"; 2683270295 "Italian Grand Lrg"; 2702270505 "EP2 Ideal Timbre Lrg"; 2702331400 "Studio Grand 2 Med"; 2715725743 "Electric Grand 1"; 2724727384 "Baby Upright Med"; 2740574581 "Amber Upright Sml"; 2755985498 "EP5 BrightTines Med"; 2776421762 "Velvet Grand XL"; 2777765384 "EP9 Stockholm Lrg"; 2778364498 "Amber Upright Med"; 2820910706 "Studio Grand 2 Lrg"; 2833309899 "EP9 Stockholm XL"; 2846337513 "Studio Grand 2 Med"; 2908191579 "Royal Grand 3D Lrg"; 2915313010 "Grand Imperial Lrg"; 2933813635 "Grand Imperial Med"; 2943486661 "Silver Grand Sml"; 2948607159 "Silver Grand Lrg"; 2959875978 "Mozart Forte Pno XL"; 2992150518 "Grand Lady D   Sml"; 3015133176 "ElectricGrand 2 CustomBld"; 3027868633 "Royal Grand 3D Sml"; 3041537121 "HonkyTonkUpright Lrg"; 3070544058 "Romantic Upright Sml"; 3086381125 "EPiano 2    Mk I ClosIdeal"; 3108049891 "Wurlitzer 2"; 3131315936 "Soft Grand Sml"; 3143115486 "MKS20 A.Piano3 Lrg"; 3196793195 "EPiano 3   Mk II"; 3200099108 "EP5 Bright Tines CustomMod"; 3222034919 "EP8 Nefertiti    Lrg"; 3238399754 "French Harpsi 1F"; 3240251063 "Grand Imperial Sml"; 3241560482 "Saloon Upright Med"; 3257118660 "Queen Upright Med"; 3268985101 "Royal Grand 3D Sml"; 3301917550 "Black Upright Med"; 3347740271 "Beethoven ForteP Sml"; 3348515904 "French Harpsi 1A"; 3359539397 "Felt Upright Sml"; 3360563337 "Studio Grand 2 Sml"; 3371152286 "EP4 Mk5 80s Sml"; 3391891359 "Bright Grand XM"; 3427112297 "Baby Upright Med"; 3456736737 "EP1 Deep Timbre Lrg"; 3490565097 "EP6 Sparkletop XL"; 3491591082 "Velvet Grand Med"; 3517763037 "DX7 FullTines Lrg"; 3524032694 "Grand Upright Sml"; 3536674460 "MK80 A.Piano1 Lrg"; 3540235762 "Royal Grand 3D XL"; 3565051066 "Mellow Upright Med"; 3583132260 "EP7 Amped Tines Med"; 3605163775 "Pearl Upright Lrg"; 3630575886 "EP2 Ideal Timbre Sml"; 3658791917 "Steinway No1 XL"; 3664146167 "EP9 Stockholm Med"; 3671912525 "Bambino Upright Lrg"; 3683913124 "Pearl Upright Med"; 3715123253 "Bambino Upright XL"; 3721601284 "Romantic Upright Med"; 3742164345 "Studio Grand 1 Lrg"; 3743772052 "Grand Lady D   Lrg"; 3765340972 "Silver Grand XL"; 3774908408 "Bright Grand Sml"; 3776240343 "Grand Lady D   Med"; 3831883114 "Silver Grand XL"; 3861827896 "Amber Upright XL"; 3886062802 "EP4 Mk5 80s Lrg"; 3897836162 "Grand Upright XL"; 3900579471 "DigiGrand 1 Sml"; 3917934714 "Royal Grand 3D XL"; 3937346023 "Studio Grand 2 XL"; 4023510897 "Grand Lady D   Sml"; 4023831449 "EP8 Nefertiti XL"; 4031544643 "HonkyTonkUpright Lrg"; 4036159179 "EGrand 3 Stereo Med"; 4042495255 "EPiano 3   Mk II"; 4045524534 "Ital Harpsich 1B Stri"; 4052530905 "Black Upright Lrg"; 4078748675 "Beethoven ForteP Med"; 4125378730 "Mozart FortePno Sml"; 4125535571 "EGrand 3 Mono Sml"; 4193287642 "DX RubbaTines Lrg"; 4242809436 "Mellow Upright Med"; 4256537213 "Vibraphone"; 4266196823 "Vibraphone mono"; 4268751563 "Soft Grand XL".
"""

SAMPLE_NAMES = r"""
3062954 "Harjedalspipa_ST 4.1"; 84103840 "Oboe Multi_ST 4.1"; 122419831 "Horn Section Jazz 1_BR 4.1"; 127033685 "SwingStr Leg Soft Cls_ProjectSAM 4.1"; 213201655 "Celtic Harp_ProjectSAM 4.1"; 264740869 "Small Choir Fem ah Soft_CL 4.1"; 431615132 "Men+Boys Mm_SI 4.1"; 433287959 "Small Chimes_ST 4.1"; 505473168 "Jumbo Guitar_ST Gib 4.1"; 623628089 "Wine Glasses Mellotron_M400 4.1"; 637067722 "Harp 2_DV 4.1"; 689402950 "SwingStr Legato Cls_ProjectSAM 4.1"; 723572944 "Horn Section Funk 1_BR 4.1"; 795558776 "Small Choir Fem oh Soft_CL 3.0"; 822855032 "Swing Upright Bass_ProjectSAM 4.1"; 864597029 "SymphStr FastAtk Amb_ProjectSAM 4.1"; 993369683 "Gamba 8_ST 4.1"; 1060642766 "Pick Bass K 63_ST 4.1"; 1180513908 "Cathedral Organ All Stops_SR 4.1"; 1229946836 "Angelic Choir 5 Ih_PS ste 3.0"; 1236835218 "Rorflojt 4_ST 4.1"; 1282040345 "SymphStr XSoft Amb_ProjectSAM 4.1"; 1321663019 "Flute Mellotron_MKII 4.1"; 1330716637 "Glockenspiel_ST 4.1"; 1343381000 "French Horns_KH 4.1"; 1403408032 "Warm Pad 1_NLA1 CL 4.1"; 1406648290 "SwingStr Leg Soft Amb_ProjectSAM 4.1"; 1541413108 "Orchestral Brass_BR 4.1"; 1591207724 "Metallophone_DV 4.1"; 1627200818 "Recorder Multi_ST 4.1"; 1661621168 "SymphStr Sordino Amb_ProjectSAM 4.1"; 1671521020 "Ac Guitar 12 Str_ST 4.1"; 1924803263 "Men+Boys Oo Soft_SI 4.1"; 1931804452 "Swing Big Band Amb_ProjectSAM 4.1"; 1975923359 "Small Choir Male oh Soft_CL 3.0"; 1990208678 "Banjo 1_DV 4.1"; 2046449085 "Swing Upright Bass Slap_ProjectSAM 4.1"; 2180199104 "SymphStr Sordino Cls_ProjectSAM 4.1"; 2278298181 "Female voices ah_SR 4.1"; 2300957938 "Nylon Guitar 2_ST 4.1"; 2324211628 "Flute Multi_ST 4.1"; 2584396166 "Cathedral Organ_SR 4.1"; 2610712832 "Clarinet Multi_ST 4.1"; 2716509210 "Finger Bass ALB_ST 4.1"; 2726408844 "Ac Guitar Finger_ST Mart 4.1"; 2748011711 "BrassSection Double 2_CL 4.1"; 2768936524 "Strings Multi FastAtk_ST 4.1"; 2785224982 "Horns+Winds_SR 4.1"; 2841415599 "Eminent 310 Str L 8+4_PH 4.13"; 2843131652 "Trumpet_ST 4.1"; 2906811051 "Swing Big Band Soft Amb_ProjectSAM 4.1"; 2943699334 "SymphStr Spicc Amb_ProjectSAM 4.1"; 3007268156 "Angelic Choir 4 Oh_PS 3.0"; 3040922269 "Trumpets Legato_KH 4.1"; 3044605558 "Small Choir Fem oh Soft_CL 4.1"; 3055420235 "Six-String Bass VI_ST 4.1"; 3068103786 "Tubular Bells_ST 4.1"; 3071849432 "Indian Santoor_PS 4.1"; 3073805452 "Harp 1_ST 4.1"; 3096957617 "Finger Bass P 58_ST 4.1"; 3100227591 "Muted Brass Legato_SR 4.1"; 3113519129 "Brass Section Pop 3_BR 4.1"; 3129717527 "English Horn_ST 4.1"; 3165533795 "Principal 8_ST 4.1"; 3253818411 "Orchestral Brass Soft_BR 4.1"; 3257696976 "Upright Bass Finger_BS 4.1"; 3262471627 "SwingStr Stacc Amb_ProjectSAM 4.1"; 3267790505 "Pop Strings_KG 4.1"; 3324987194 "Angelic Choir 5 Uh_PS 3.0"; 3349339141 "Fretless Bass MM_ST 4.1"; 3353322281 "Strings+Winds_SR 4.1"; 3381366498 "SymphStr XSoft Cls_ProjectSAM 4.1"; 3421855808 "SwingStr Legato Amb_ProjectSAM 4.1"; 3491020436 "Soft Strings Legato_SR 3.0"; 3564918607 "SymphStr Leg Soft Amb_ProjectSAM 4.1"; 3646567370 "Plattenglocken_ST 4.1"; 3683049632 "Jazz Guitar_ST 4.1"; 3697708172 "Swing Big Band Soft Cls_ProjectSAM 4.1"; 3846026064 "SymphStr Legato Amb_ProjectSAM 4.1"; 3852669807 "All Winds Legato_SR 4.1"; 3898851004 "SwingStr Stacc Cls_ProjectSAM 4.1"; 3916303921 "OrchStrings Legato_KH 4.1"; 3918615442 "Female Solo Voice Chamberlin_M25 4.1"; 3928916420 "Kalimba_KG 4.1"; 4045693000 "Indian Surmantal_PS 4.1"; 4116339389 "3-Flutes Legato_SO 4.1"; 4151178886 "E Guitar S 62_ST 4.1"; 4196852178 "3 Violins Mellotron_MKII 4.1"; 4280239005 "ELKA Rhapsodie Str1_ 4.13"; 4288907252 "SymphStr Pizz Amb_ProjectSAM 4.1".
"""

SAMPLE_CATEGORIES = ["Accordion/Harm", "Bass", "Brass Ensemble", "Brass Solo", "Choir", "Drums",
                     "Effects", "Guitar_Plucked", "Mellotron", "Misc", "Orchestral", "Organ",
                     "Percussion Tuned", "Piano", "Rhythmic", "Strings Analog", "Strings Ensemble",
                     "Strings Solo", "Synth Bass", "Synth Classic", "Synth Lead", "Synth Pad",
                     "Wind Ensemble", "Wind Solo", "User", "Undefined"]

ND = "not decoded"


# ---------------------------------------------------------------- field rows

class Field:
    pass


def parse_fields():
    fields = []
    for line in FIELD_ROWS.strip().splitlines():
        m = re.match(r'^(\d+) ([mopy]) "([^"]+)" (.*) ([TN])$', line.strip())
        assert m, line
        f = Field()
        f.index = int(m.group(1))
        f.section = m.group(2)
        f.name = m.group(3)
        f.texts = m.group(5) == "T"
        f.ranges, f.qualifiers, f.min_version = [], [], 0
        tokens = m.group(4).split()
        i = 0
        while i < len(tokens):
            t = tokens[i]
            if t.startswith("q"):
                f.qualifiers = [int(x) for x in t[1:].split("/")]
            elif t == "min":
                i += 1
                f.min_version = int(tokens[i])
            else:
                a, _, b = t.partition("-")
                f.ranges.append((int(a), int(b or a)))
            i += 1
        assert f.index == len(fields), line
        widths = {b - a + 1 for a, b in f.ranges}
        assert len(widths) == 1, line
        f.width = widths.pop()
        fields.append(f)
    return fields


# ---------------------------------------------------------------- text rules

def scale10(v):
    q = v * 100 // 127
    return "%d.%d" % (q // 10, q % 10)


def fixed(x, places):
    t = "%.*f" % (places, x)
    return t[1:] if t.startswith("-") and float(t) == 0 else t


def volume(v):
    return "volume off" if v == 0 else fixed(40 * math.log10(v / 127), 1) + " dB"


def runs(texts, count=128):
    """Spreads the texts over count raw values in equal runs, in order."""
    return [texts[v * len(texts) // count] for v in range(count)]


def fill(texts, width, filler=ND):
    n = 1 << width
    assert len(texts) <= n, texts
    return list(texts) + [filler] * (n - len(texts))


def numbered(texts, width):
    n = 1 << width
    return list(texts) + [str(v) for v in range(len(texts), n)]


def milliseconds_or_seconds(seconds):
    ms = seconds * 1000
    if ms < 9.95:
        return "%.1f ms" % ms
    if ms < 999.5:
        return "%d ms" % round(ms)
    if seconds < 9.995:
        return "%.2f s" % seconds
    return "%d s" % round(seconds)


def envelope(kind):
    out = []
    for v in range(128):
        if kind == "attack":
            out.append(milliseconds_or_seconds(0.0005 * (45 / 0.0005) ** (v / 127)))
        elif kind == "decay":
            out.append("inf" if v == 127 else milliseconds_or_seconds(0.003 * (43 / 0.003) ** (v / 126)))
        else:
            out.append(milliseconds_or_seconds(0.003 * (45 / 0.003) ** (v / 127)))
    return out


def filter_freq():
    out = []
    for v in range(128):
        if v >= 114:
            out.append("%d kHz" % round(10000 * 3.2 ** ((v - 114) / 13) / 1000))
            continue
        f = 440 * 2 ** ((v - 60) / 12)
        if v < 75:
            out.append("%d Hz" % round(f))
        elif v == 75:
            out.append("1 kHz")
        else:
            out.append("%.1f kHz" % (f / 1000))
    return out


def eq_gain(v):
    g = (v if v < 64 else v - 128) * 0.25
    return ("+" if v < 64 else "") + ("%.1f" % g) + " dB"


def eq_freq(v):
    f = 200 * 40 ** (v / 127)
    return "%d Hz" % round(f) if f < 999.5 else "%.1f kHz" % (f / 1000)


def delay_time(v):
    if v <= 10:
        t = 1.5 - 0.05 * v
    else:
        t = 0.952 * (0.02 / 0.952) ** ((v - 11) / 116)
    bpm = 60 / t
    beat = "%d bpm" % round(bpm) if bpm < 999.5 else "%d x4 bpm" % round(bpm / 4)
    if t >= 0.9995:
        return "%.2f sec (%s)" % (t, beat)
    return "%d ms (%s)" % (round(t * 1000), beat)


MOD1_DIVISIONS = ["4/1", "4/1T", "2/1", "2/1T", "1/1", "1/1T", "1/2", "1/2T", "1/4", "1/4T",
                  "1/8", "1/8T", "1/16", "1/16T", "1/32"]
LFO_DIVISIONS = MOD1_DIVISIONS + ["1/32T", "1/64"]
ARP_DIVISIONS = ["1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32"]
DELAY_DIVISIONS = ["1/2", "1/4D", "1/2T", "1/4S", "1/4", "1/8D", "1/4T", "1/8S", "1/8", "1/16D",
                   "1/8T", "1/16S", "1/16", "1/32D", "1/16T", "1/32S", "1/32", "1/32T", "1/64"]


def lfo_rate(v):
    f = 0.03 * (523 / 0.03) ** (v / 127)
    if f < 9.995:
        return "%.2f Hz" % f
    if f < 99.95:
        return "%.1f Hz" % f
    return "%d Hz" % round(f)


ARP_NA = {1: "N.A.", 61: "N.A.", 101: "N.A", 111: "N.A."}


def arp_rate(v):
    if v in ARP_NA:
        return ARP_NA[v]
    if v >= 123:
        return "Fast%d" % (v - 122)
    if v <= 3:
        return ["16 bpm", None, "18 bpm", "20 bpm"][v]
    return "%d bpm" % round(24 * (990 / 24) ** ((v - 4) / 118))


def with_variations(names):
    out = []
    for n in names:
        out += [n, n + " variation"]
    return out


MOD1_MODES = with_variations(["A-PAN", "TREM", "RM", "A-WAH", "WAH", "PUMP"])
MOD2_MODES = with_variations(["PHAS", "FLANG", "CHOR", "VIBE", "ENS", "SPIN"])
AMP_MODES = ["off", "TWIN", "TWIN variation", "JC", "JC variation", "SMALL", "SMALL variation",
             "TO ROTARY", "LP FILTER", "HP FILTER"]
REVERB_TYPES = with_variations(["SPRING", "BOOTH", "ROOM", "VAVOV", "HALL", "CATH"])
DELAY_FILTERS = ["off", "LO CUT", "HI CUT", "BAND"]
DELAY_EFFECTS = ["off"] + ["effect %d" % n for n in range(1, 16)]

KB_ZONES = """
1111 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111
111o 111o 111o 111o 111o 1111 ooo1 ooo1 ooo1 ooo1 ooo1
11oo 11oo 11oo 11oo 11oo 1111 oo11 oo11 oo11 oo11 oo11
11oo oo1o 111o 111o 111o 1111 oo11 oo11 oo11 oo1o ooo1
1ooo 1ooo 1ooo 1ooo 1ooo 1111 o111 o111 o111 o111 o111
1ooo o11o 111o 111o 111o 1111 o111 o111 o111 o11o ooo1
1ooo o1oo 11oo 11oo 11oo 1111 o111 o111 o111 o1oo oo11
1ooo o1oo 11oo o11o 111o 1111 o111 o11o oo11 oo1o ooo1
"""

ANALOG_WAVES = [
    ["Pure Sine", "Pure Triangle", "Pure Saw", "Pure Square", "Pure Pulse 33", "Pure Pulse 10",
     "Pure White Noise"],
    ["Sub Square Saw", "Sub Pulse Saw", "Sub Sine Saw"],
    ["Sync Sine", "Sync Triangle", "Sync Saw", "Sync Square", "Sync Pulse 33", "Sync Pulse 10",
     "Sync Chop Saw 1", "Sync Chop Saw 2", "Sync Chop Square"],
    ["Shape Triangle", "Shape Saw", "Shape Square", "Shape Half Sine", "Shape Parabolic"],
    ["Shape Sine Saw", "Shape Sine Square", "Shape Sine Pulse", "Shape Sine Squeeze",
     "Shape Sine Fold", "Shape Sine ESaw", "Shape Sine ESquare"],
    ["Multi Saw", "Multi Saw 8ve", "Multi Saw 5th", "Multi Saw 5th+", "Multi Saw 8ve 8ve+",
     "Multi Saw 8ve 5th+"],
    ["Super Saw", "Super Square", "Super Organ", "Super Saw Bright", "Super Square Bright"],
    ["Pink Noise", "Red Noise", "Bell"],
]


def wave_names(type_index, cat):
    if type_index == 0:
        return ANALOG_WAVES[cat]
    letter = "ABCDEFGH"[cat]
    if type_index == 1:
        return ["Harmonic %s%d" % (letter, n) for n in range(1, 9)]
    if type_index == 2:
        return ["Inharmonic %s%d" % (letter, n) for n in range(1, 9)]
    if cat < 5:
        family = ["Bells", "Acoustic", "Digital", "Organ", "Keys"][cat]
        return ["%s %d" % (family, n) for n in range(1, 9)]
    return []


def wave_row(type_index, cat):
    names = wave_names(type_index, cat)
    return ["%d (%s)" % (v + 1, names[v]) if v < len(names) else str(v + 1) for v in range(64)]


SWITCH_NAMES = {"aux keyboard", "organ polyphonic percussion", "pedal tap tempo",
                "pedal layer scene", "synth multi-layer filter", "synth multi-layer LFO"}
TWO_VALUES = {
    "which layer scene is active": ["I", "II"],
    "rotary spkr slow/fast": ["slow", "fast"],
    "comp response": ["normal", "fast"],
    "delay normal/analog": ["normal", "analog"],
    "samples/analog": ["samples", "analog"],
    "KB hold": ["exclude", "include"],
    "organ rotary type": ["Ambient", "Close"],
}
SCALE10 = {"rotary spkr drive", "glide", "arp range/env", "osc ctrl", "filter env amt",
           "mod 1 amount", "mod 2 amount", "mod 2 rate", "amp sim/EQ drive", "comp amount",
           "delay mix", "delay feedback", "reverb amount"}
ENUMS = {
    "KB zones 1-2 split point": ["C2", "F2", "C3", "F3", "C4", "F4", "C5", "F5", "C6", "F6", "C7"],
    "KB zones 1-2 split point Xfade": ["none", "+/- 6 semitones", "+/- 12 semitones"],
    "rotary spkr stop position": ["Free", "Front Center", "Front Left", "Front Right",
                                  "Back Left", "Back Right", "Back Center"],
    "organ model": ["B3", "VOX", "FARF", "PIPE1", "PIPE2", "B3 BASS"],
    "piano type": ["Grand", "Upright", "Electric", "Clav", "Digital", "Misc"],
    "piano model variation": ["CA", "CB", "DA", "DB"],
    "touch": ["heavy", "med", "light"],
    "sample options": ["NATURAL", "NO DYN", "NO DYN & FAST ATK", "FAST ATK"],
    "pstick rng": ["+/- 1", "+/- 2", "+/- 3", "+/- 4", "+/- 5", "+/- 7", "+/- 10", "+/- 12",
                   "+2 / -12", "+2 / -24"],
    "vibrato mode": ["none", "ON", "DLY", "WHL", "A.T.", "PED"],
    "voice priority": ["no priority", "LO", "HI"],
    "arpeggiator mode": ["Arp", "Poly", "Gate"],
    "arp direction": ["UP", "DOWN", "UP/DOWN", "RANDOM"],
    "analog type (knob 1)": ["1 (ANALOG)", "2 (FM-H)", "3 (FM-I)", "4 (WAVE)"],
    "LFO target": ["nothing", "OSC CTRL", "PITCH", "FILTER"],
    "LFO shape": ["triangle", "saw", "inv saw", "square", "S/H"],
    "filter type": ["LP12", "LP24", "LPM", "LPHP", "BP", "HP"],
    "filter track": ["off", "1/3", "2/3", "3/3"],
    "master clock keyboard sync": ["Off", "Soft", "Hard", "3"],
    "aux keyboard curve": ["Soft", "Medium", "Hard", "3"],
    "extern keyboard velocity": ["Soft", "Medium", "Hard", "3"],
    "organ aux keyboard layers": ["--", "A-", "-B", "AB"],
    "piano aux keyboard layers": ["--", "A-", "-B", "AB"],
    "synth aux keyboard layers": ["---", "A--", "-B-", "--C", "AB-", "A-C", "-BC", "ABC"],
    "mod 1 mode": MOD1_MODES,
    "mod 2 mode": MOD2_MODES,
    "amp sim/EQ mode": AMP_MODES,
    "reverb type": REVERB_TYPES,
    "reverb dark/bright": ["none", "DARK", "BRIGHT"],
    "delay filter type": DELAY_FILTERS,
    "delay effects": DELAY_EFFECTS,
}
for n in ("2-3", "3-4"):
    ENUMS["KB zones %s split point" % n] = ENUMS["KB zones 1-2 split point"]
    ENUMS["KB zones %s split point Xfade" % n] = ENUMS["KB zones 1-2 split point Xfade"]

OUTPUTS = ["Main", "Sub I", "Sub II", "Sub III"]
ROUTING = {
    "organ output (per-program routing)": OUTPUTS,
    "rotary output (per-program routing)": OUTPUTS + ["same as organ", "Auto"],
    "piano A output (per-program routing)": OUTPUTS,
    "piano B output (per-program routing)": OUTPUTS + ["same as piano A"],
    "synth A output (per-program routing)": OUTPUTS,
    "synth B output (per-program routing)": OUTPUTS + ["same as synth A"],
    "synth C output (per-program routing)": OUTPUTS + ["same as synth B"],
}


def effect_name(f):
    if f.section == "m" and f.name.startswith("organ FX "):
        return f.name[len("organ FX "):]
    if f.section in "py" and f.name.startswith("FX "):
        return f.name[len("FX "):]
    return None


def plain_texts(f, n):
    """The texts of a field without qualifier, or None when no rule names it."""
    w = f.width
    name = effect_name(f) or f.name
    if w == 1 and (f.name.endswith("on/off") or f.name.endswith("(scene II)")
                   or f.name.endswith("(layer scene II)") or f.name in SWITCH_NAMES
                   or f.name.startswith("extern ")):
        if name not in TWO_VALUES:
            return ["off", "on"]
    if name in TWO_VALUES:
        return TWO_VALUES[name]
    if name in SCALE10:
        return [scale10(v) for v in range(n)]
    if f.name == "volume":
        return [volume(v) for v in range(n)]
    if f.name == "bank":
        return ["ABCDEFGH"[v] for v in range(n)]
    if f.name == "location in bank":
        return ["%d%d" % (v // 8 + 1, v % 8 + 1) for v in range(n)]
    if f.name == "piano model slot":
        return ["slot %3d/20" % (v + 1) for v in range(n)]
    if f.name == "arp pattern length":
        return [str(v + 2) for v in range(n)]
    if f.name == "pitch coarse":
        return ["+%2d semi" % v if v < 32 else "-%2d semi" % (64 - v) for v in range(n)]
    if f.name == "pitch fine":
        return ["+%2d cent" % v if v < 64 else "-%2d cent" % (128 - v) for v in range(n)]
    if f.name == "vibrato amount":
        return ["%.1f" % (v * 0.2) for v in range(n)]
    if f.name == "vibrato delay":
        return ["%.1f sec" % ((v + 1) * 0.1) for v in range(n)]
    if f.name == "program transpose amount":
        return ["%d semitones" % (v if v < 8 else v - 16) for v in range(n)]
    if f.name == "octave shift":
        return ["0", "+1", "+2"] + [ND] * 11 + ["-2", "-1"]
    if name in ENUMS:
        return fill(ENUMS[name], w)
    if f.name in ROUTING:
        return numbered(ROUTING[f.name], w)
    if f.name == "organ vib/chorus type":
        b3 = ["V1", "C1", "V2", "C2", "V3", "C3", ND, ND]
        vox = ["V1", "V2", "V3", ND]
        farf = ["V1", "V2", "C2", "C3"]
        return ["B3->%s; VOX->%s; FARF->%s; PIPE->C1" % (b3[v >> 4], vox[(v >> 2) & 3], farf[v & 3])
                for v in range(n)]
    if f.name == "filter freq":
        return filter_freq()
    if f.name == "vibrato rate":
        return ["%.1f Hz" % (2 + 6 * v / 127) for v in range(n)]
    m = re.match(r"^(osc|amp|filter) env (attack|decay|release)$", f.name)
    if m:
        return envelope(m.group(2))
    if f.name == "osc env amt":
        return [fixed(max(-10.0, min(10.0, (v if v < 64 else v - 128) / 6)), 1) for v in range(n)]
    if f.name == "pan":
        return ["0.0" if v == 0 else ("R %4.1f" % (v / 3) if v < 32 else "L %4.1f" % ((64 - v) / 3))
                for v in range(n)]
    if name in ("amp sim/EQ bass", "amp sim/EQ treb"):
        return [eq_gain(v) for v in range(n)]
    if name == "amp sim/EQ freq":
        return [eq_freq(v) for v in range(n)]
    return None


def qualified_rows(f, fields):
    """One list of texts per row of qualifier values, or None when no rule names it."""
    w = f.width
    n = 1 << w
    name = effect_name(f) or f.name
    rows = 1 << sum(fields[q].width for q in f.qualifiers)
    if f.name == "KB zones":
        table = [line.split() for line in KB_ZONES.strip().splitlines()]
        return [table[r] + [str(v) for v in range(11, 16)] for r in range(rows)]
    if f.name.startswith("drawbar "):
        out = []
        for r in range(rows):
            row = [str(v) for v in range(n)]
            if r == 2:
                row = ["1+2+3+4"] * 4 + ["5+6+7+8"] * 5 + [str(v) for v in range(9, 16)]
            elif r == 1 and f.name == "drawbar 9":
                row = ["1", "2", "3", "4", "4+5"] + [str(v) for v in range(5, 16)]
            out.append(row)
        return out
    if f.name == "timbre":
        plain = ["off", "SOFT", "MID", "BRIGHT"] * 2
        by_type = [plain, plain, ["off", "SOFT", "MID", "BRIGHT", "DYNO1", "DYNO2", "off", "SOFT"],
                   ["off", "SOFT", "MID", "SOFT+MID", "BRIGHT", "SOFT+BRIGHT", "MID+BRIGHT",
                    "SOFT+MID+BRIGHT"], plain, plain]
        return [by_type[r] if r < 6 else [str(v) for v in range(n)] for r in range(rows)]
    if f.name == "analog cat (knob 2)":
        analog = ["1 (PURE)", "2 (SUB OSC)", "3 (SYNC)", "4 (SHAPE)", "5 (SHAPE SINE)", "6 (MULTI)",
                  "7 (SUPER)", "8 (MISC)"]
        fm = list("ABCDEFGH")
        wave = ["1 (BELLS/TINES)", "2 (ACOUSTIC)", "3 (DIGITAL)", "4 (ORGAN)", "5 (KEYS)",
                "6 (not decoded)", "7 (not decoded)", "8 (not decoded)"]
        return [analog, fm, fm, wave]
    if f.name == "analog wave/partial (knob 3)":
        return [wave_row(r >> 3, r & 7) for r in range(rows)]
    if name == "mod 1 rate":
        return [[scale10(v) for v in range(n)], runs(MOD1_DIVISIONS)]
    if f.name == "LFO rate/time":
        return [[lfo_rate(v) for v in range(n)], runs(LFO_DIVISIONS)]
    if f.name == "arp rate/time":
        return [[arp_rate(v) for v in range(n)], runs(ARP_DIVISIONS)]
    if name == "delay tempo":
        return [[delay_time(v) for v in range(n)], runs(DELAY_DIVISIONS)]
    if f.name == "LFO mod amt":
        pitch = ["%d cent" % v for v in range(92)] + \
                ["%.1f semi" % (48 ** ((v - 92) / 35)) for v in range(92, 128)]
        scale = [scale10(v) for v in range(n)]
        return [scale, scale, pitch, scale]
    if f.name == "filter resonance / freq HP":
        scale = [scale10(v) for v in range(n)]
        numbers = [str(v) for v in range(n)]
        return [scale, scale, scale, filter_freq(), scale, scale, numbers, numbers]
    if name == "amp sim/EQ mid":
        gains = [eq_gain(v) for v in range(n)]
        resonance = [scale10(v) + " flt res" for v in range(n)]
        return [resonance if r < len(AMP_MODES) and "FILTER" in AMP_MODES[r] else gains
                for r in range(rows)]
    return None


def texts_of(f, fields):
    n = 1 << f.width
    if f.qualifiers:
        rows = qualified_rows(f, fields)
    else:
        t = plain_texts(f, n)
        rows = None if t is None else [t]
    assert rows is not None, "no text rule for %d %s" % (f.index, f.name)
    expected = 1 << sum(fields[q].width for q in f.qualifiers)
    assert len(rows) == expected, f.name
    for r in rows:
        assert len(r) == n, (f.name, len(r))
    return [t for r in rows for t in r]


# ---------------------------------------------------------------- morph records

MORPH_FIELDS_7 = ["organ FX mod 1 rate", "organ FX mod 1 amount", "organ FX mod 2 rate",
                  "organ FX mod 2 amount", "organ FX amp sim/EQ freq", "organ FX amp sim/EQ drive",
                  "organ FX delay mix", "organ FX delay feedback", "organ FX reverb amount"]
LAYER_FX_7 = ["FX mod 1 rate", "FX mod 1 amount", "FX mod 2 rate", "FX mod 2 amount",
              "FX amp sim/EQ freq", "FX amp sim/EQ drive", "FX delay mix", "FX delay feedback",
              "FX reverb amount"]
SYNTH_7 = ["arp range/env", "arp rate/time", "extern CC VAL1", "extern CC VAL2", "osc ctrl",
           "LFO rate/time", "LFO mod amt", "filter freq", "filter resonance / freq HP",
           "filter env amt"]


def morph_fields(fields):
    """(field index, w, neutral, maximum) of every morphable field, in field order."""
    spec = {}
    for n in MORPH_FIELDS_7:
        spec[("m", n)] = (7, 127, 127)
    for s in "opy":
        spec[(s, "volume")] = (7, 127, 127)
    for s in "py":
        for n in LAYER_FX_7:
            spec[(s, n)] = (7, 127, 127)
        spec[(s, "FX delay tempo")] = (14, 16383, 16383)
    for n in SYNTH_7:
        spec[("y", n)] = (7, 127, 127)
    spec[("y", "osc env amt")] = (7, 120, 127)
    for k in range(1, 10):
        spec[("o", "drawbar %d" % k)] = (4, 8, 8)
    spec[("m", "organ FX delay tempo")] = (14, 16383, 16383)
    out = []
    for f in fields:
        key = (f.section, f.name)
        if key in spec:
            out.append((f.index,) + spec.pop(key))
    assert not spec, spec
    assert len(out) == 53
    return out


# ---------------------------------------------------------------- sound names

def parse_names(text):
    out = [(int(m.group(1)), m.group(2)) for m in re.finditer(r'(\d+) "([^"]*)"', text)]
    ids = [i for i, _ in out]
    assert ids == sorted(ids) and len(set(ids)) == len(ids)
    return out


# ---------------------------------------------------------------- output

def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def triple(values, filler=-1):
    values = list(values)
    values += [filler] * (3 - len(values))
    return "{ %d, %d, %d }" % tuple(values)


def main():
    fields = parse_fields()
    assert len(fields) == 278

    strings, string_index = [], {}

    def intern(s):
        if s not in string_index:
            string_index[s] = len(strings)
            strings.append(s)
        return string_index[s]

    tables, table_of = [], {}
    for f in fields:
        if f.texts:
            table_of[f.index] = len(tables)
            tables.append([intern(t) for t in texts_of(f, fields)])
    assert len(tables) == 255
    total = sum(len(t) for t in tables)
    assert total == 21560, total
    assert len(strings) < 65535

    morphs = []
    for index, w, neutral, maximum in morph_fields(fields):
        f = fields[index]
        for source in range(3):
            vf, vl, mf, ml = [], [], [], []
            for first, _ in f.ranges:
                vf.append(first)
                vl.append(first + w - 1)
                start = first + w + source * (w + 1)
                mf.append(start)
                ml.append(start + w)
            morphs.append((source, index, len(f.ranges), mf, ml, vf, vl, neutral, maximum))
    assert len(morphs) == 159

    pianos = parse_names(PIANO_NAMES)
    samples = parse_names(SAMPLE_NAMES)
    assert len(pianos) == 295 and len(samples) == 90 and len(SAMPLE_CATEGORIES) == 26

    out = []
    w = out.append
    w("// Generated by make_ns4_tables.py (beside this file): the NS4 image layout, value texts, morph records and sound names. Do not edit.")
    w('#include "ns4/Ns4Tables.h"')
    w("")
    w("namespace ns4gen")
    w("{")
    w("const FieldSpec fields[fieldCount] = {")
    for f in fields:
        quals = triple(f.qualifiers)
        w("    { '%s', %s, %d, %s, %s, %d, %s, %d }," % (
            f.section, c_string(f.name), len(f.ranges), triple(a for a, _ in f.ranges),
            triple(b for _, b in f.ranges), f.min_version, quals, table_of.get(f.index, -1)))
    w("};")
    w("")
    w("namespace")
    w("{")
    w("const std::uint16_t entries[%d] = {" % total)
    offsets = []
    pos = 0
    for t in tables:
        offsets.append(pos)
        pos += len(t)
        for k in range(0, len(t), 24):
            w("    " + ", ".join(str(x) for x in t[k:k + 24]) + ",")
    w("};")
    w("} // namespace")
    w("")
    w("const std::span<const std::uint16_t> tables[tableCount] = {")
    for off, t in zip(offsets, tables):
        w("    { entries + %d, %d }," % (off, len(t)))
    w("};")
    w("")
    w("const int stringCount = %d;" % (len(strings) + 1))
    w("")
    w("// The last slot holds no text; no table refers to it.")
    w("const char* const strings[%d] = {" % (len(strings) + 1))
    for s in strings:
        w("    %s," % c_string(s))
    w("    nullptr,")
    w("};")
    w("")
    w("const MorphSpec morphs[morphCount] = {")
    for (source, index, inst, mf, ml, vf, vl, neutral, maximum) in morphs:
        w("    { %d, %d, %d, %s, %s, %s, %s, %d, %d, 0 }," % (
            source, index, inst, triple(mf), triple(ml), triple(vf), triple(vl), neutral, maximum))
    w("};")
    w("")
    w("const SoundName pianoNames[pianoNameCount] = {")
    for i, n in pianos:
        w("    { %du, %s }," % (i, c_string(n)))
    w("};")
    w("")
    w("const SoundName sampleNames[sampleNameCount] = {")
    for i, n in samples:
        w("    { %du, %s }," % (i, c_string(n)))
    w("};")
    w("")
    w("const char* const sampleCategories[sampleCategoryCount] = {")
    for n in SAMPLE_CATEGORIES:
        w("    %s," % c_string(n))
    w("};")
    w("} // namespace ns4gen")
    with open(os.path.join(here, "Ns4Tables.cpp"), "w") as fh:
        fh.write("\n".join(out) + "\n")
    print("%d fields, %d tables, %d entries, %d strings, %d morphs" % (
        len(fields), len(tables), total, len(strings) + 1, len(morphs)))


if __name__ == "__main__":
    main()
