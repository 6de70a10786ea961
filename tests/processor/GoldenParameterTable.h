// The host parameters as the product promises them, one row each.
#pragma once

// The host parameters as the product promises them, one row per parameter in host
// order, written by hand from the product's parameter tables, independently of the
// code (never printed from it). Columns:
//   index | id | display name | kind | range | default | text of the default | choices
// range: "start end interval skew" for float parameters, "min max" for int, else "-";
// default: "on"/"off", a choice index or a value in real units; choices: the texts
// in stored order separated by ';', else "-".
inline constexpr const char* goldenParameterTable = R"(
0 | pianoOn | Piano On | switch | - | on | On | -
1 | pianoLayer | Piano Layer On | switch | - | on | On | -
2 | pianoVol | Piano Volume | float | -40 6 0 2 | 0 | 0.0 dB | -
3 | pianoZone | Piano Zone | choice | - | 0 | Whole | Whole;Lower;Upper
4 | pianoOct | Piano Octave | choice | - | 2 | 0 | -2;-1;0;+1;+2
5 | touch | Touch | choice | - | 1 | Normal | Light;Normal;Heavy
6 | dynamics | Dynamics | float | 0 1.5 0 1 | 1 | 100% | -
7 | keyoff | Key-off Noise | float | 0 1 0 1 | 0.5 | 50% | -
8 | softrel | Soft Release | switch | - | off | Off | -
9 | tune | Tune | float | -100 100 0 1 | 0 | 0 ct | -
10 | pianoTimbre | Piano Timbre | choice | - | 0 | Off | Off;Soft;Mid;Bright;Dyno 1;Dyno 2
11 | dynComp | Dyn Comp | choice | - | 0 | Off | Off;1;2;3
12 | pianoUnison | Piano Unison | choice | - | 0 | Off | Off;1;2;3
13 | stringRes | String Resonance | switch | - | off | Off | -
14 | stringResLvl | String Res Level | float | 0 1 0 1 | 0.5 | 50% | -
15 | pedalNoise | Pedal Noise | switch | - | off | Off | -
16 | pianoLayer_B | Piano Layer On (B) | switch | - | off | Off | -
17 | pianoVol_B | Piano Volume (B) | float | -40 6 0 2 | 0 | 0.0 dB | -
18 | pianoZone_B | Piano Zone (B) | choice | - | 0 | Whole | Whole;Lower;Upper
19 | pianoOct_B | Piano Octave (B) | choice | - | 2 | 0 | -2;-1;0;+1;+2
20 | touch_B | Touch (B) | choice | - | 1 | Normal | Light;Normal;Heavy
21 | dynamics_B | Dynamics (B) | float | 0 1.5 0 1 | 1 | 100% | -
22 | keyoff_B | Key-off Noise (B) | float | 0 1 0 1 | 0.5 | 50% | -
23 | softrel_B | Soft Release (B) | switch | - | off | Off | -
24 | tune_B | Tune (B) | float | -100 100 0 1 | 0 | 0 ct | -
25 | pianoTimbre_B | Piano Timbre (B) | choice | - | 0 | Off | Off;Soft;Mid;Bright;Dyno 1;Dyno 2
26 | dynComp_B | Dyn Comp (B) | choice | - | 0 | Off | Off;1;2;3
27 | pianoUnison_B | Piano Unison (B) | choice | - | 0 | Off | Off;1;2;3
28 | stringRes_B | String Resonance (B) | switch | - | off | Off | -
29 | stringResLvl_B | String Res Level (B) | float | 0 1 0 1 | 0.5 | 50% | -
30 | pedalNoise_B | Pedal Noise (B) | switch | - | off | Off | -
31 | organOn | Organ On | switch | - | off | Off | -
32 | organLayer | Organ Layer On | switch | - | on | On | -
33 | organVol | Organ Volume | float | -40 6 0 2 | 0 | 0.0 dB | -
34 | organZone | Organ Zone | choice | - | 0 | Whole | Whole;Lower;Upper
35 | organOct | Organ Octave | choice | - | 2 | 0 | -2;-1;0;+1;+2
36 | organModel | Organ Model | choice | - | 0 | B3 | B3;B3 Bass;Vox;Farfisa;Pipe 1;Pipe 2
37 | db1 | Drawbar 16' | float | 0 8 1 1 | 8 | 8 | -
38 | db2 | Drawbar 5 1/3' | float | 0 8 1 1 | 8 | 8 | -
39 | db3 | Drawbar 8' | float | 0 8 1 1 | 8 | 8 | -
40 | db4 | Drawbar 4' | float | 0 8 1 1 | 0 | 0 | -
41 | db5 | Drawbar 2 2/3' | float | 0 8 1 1 | 0 | 0 | -
42 | db6 | Drawbar 2' | float | 0 8 1 1 | 0 | 0 | -
43 | db7 | Drawbar 1 3/5' | float | 0 8 1 1 | 0 | 0 | -
44 | db8 | Drawbar 1 1/3' | float | 0 8 1 1 | 0 | 0 | -
45 | db9 | Drawbar 1' | float | 0 8 1 1 | 0 | 0 | -
46 | percOn | Percussion | switch | - | off | Off | -
47 | perc3rd | Percussion Third | switch | - | off | Off | -
48 | percFast | Percussion Fast | switch | - | on | On | -
49 | percSoft | Percussion Soft | switch | - | off | Off | -
50 | vibOn | Vibrato/Chorus | switch | - | off | Off | -
51 | vibType | Vibrato Type | choice | - | 5 | C3 | V1;V2;V3;C1;C2;C3
52 | organSus | Organ Sustain | switch | - | off | Off | -
53 | click | Key Click | float | 0 1 0 1 | 0.5 | 50% | -
54 | organLayer_B | Organ Layer On (B) | switch | - | off | Off | -
55 | organVol_B | Organ Volume (B) | float | -40 6 0 2 | 0 | 0.0 dB | -
56 | organZone_B | Organ Zone (B) | choice | - | 0 | Whole | Whole;Lower;Upper
57 | organOct_B | Organ Octave (B) | choice | - | 2 | 0 | -2;-1;0;+1;+2
58 | organModel_B | Organ Model (B) | choice | - | 0 | B3 | B3;B3 Bass;Vox;Farfisa;Pipe 1;Pipe 2
59 | db1_B | Drawbar 16' (B) | float | 0 8 1 1 | 8 | 8 | -
60 | db2_B | Drawbar 5 1/3' (B) | float | 0 8 1 1 | 8 | 8 | -
61 | db3_B | Drawbar 8' (B) | float | 0 8 1 1 | 8 | 8 | -
62 | db4_B | Drawbar 4' (B) | float | 0 8 1 1 | 0 | 0 | -
63 | db5_B | Drawbar 2 2/3' (B) | float | 0 8 1 1 | 0 | 0 | -
64 | db6_B | Drawbar 2' (B) | float | 0 8 1 1 | 0 | 0 | -
65 | db7_B | Drawbar 1 3/5' (B) | float | 0 8 1 1 | 0 | 0 | -
66 | db8_B | Drawbar 1 1/3' (B) | float | 0 8 1 1 | 0 | 0 | -
67 | db9_B | Drawbar 1' (B) | float | 0 8 1 1 | 0 | 0 | -
68 | percOn_B | Percussion (B) | switch | - | off | Off | -
69 | perc3rd_B | Percussion Third (B) | switch | - | off | Off | -
70 | percFast_B | Percussion Fast (B) | switch | - | on | On | -
71 | percSoft_B | Percussion Soft (B) | switch | - | off | Off | -
72 | vibOn_B | Vibrato/Chorus (B) | switch | - | off | Off | -
73 | vibType_B | Vibrato Type (B) | choice | - | 5 | C3 | V1;V2;V3;C1;C2;C3
74 | organSus_B | Organ Sustain (B) | switch | - | off | Off | -
75 | click_B | Key Click (B) | float | 0 1 0 1 | 0.5 | 50% | -
76 | rotOn | Rotary On | switch | - | on | On | -
77 | rotFast | Rotary Fast | switch | - | off | Off | -
78 | rotDrive | Rotary Drive | float | 0 1 0 1 | 0.2 | 20% | -
79 | synthOn | Synth On | switch | - | off | Off | -
80 | synthLayer | Synth Layer On | switch | - | on | On | -
81 | synthVol | Synth Volume | float | -40 6 0 2 | 0 | 0.0 dB | -
82 | synthZone | Synth Zone | choice | - | 0 | Whole | Whole;Lower;Upper
83 | synthOct | Synth Octave | choice | - | 2 | 0 | -2;-1;0;+1;+2
84 | wave | Oscillator | choice | - | 0 | Saw | Saw;Square;Pulse;Triangle;Sine;Noise;Sample
85 | shape | Shape | float | 0 1 0 1 | 0 | 0% | -
86 | unison | Unison | choice | - | 0 | Off | Off;1;2;3
87 | voiceMode | Voice Mode | choice | - | 0 | Poly | Poly;Mono;Legato
88 | glide | Glide | float | 0 2 0 0.21533827 | 0 | 0 ms | -
89 | filtType | Filter Type | choice | - | 1 | LP24 | LP12;LP24;Ladder;Band;HP;Off
90 | cutoff | Cutoff | float | 20 20000 0 0.21372369 | 3000 | 3.0 kHz | -
91 | reso | Resonance | float | 0 1 0 1 | 0.15 | 15% | -
92 | fEnv | Filter Env Amount | float | -1 1 0 1 | 0.3 | +30% | -
93 | fTrack | Key Track | float | 0 1 0 1 | 0.5 | 50% | -
94 | fVel | Filter Velocity | float | 0 1 0 1 | 0.3 | 30% | -
95 | fA | Filter Attack | float | 0.0005 10 0 0.21533827 | 0.0005 | 0 ms | -
96 | fD | Filter Decay | float | 0.005 20 0 0.21533827 | 0.6 | 600 ms | -
97 | fS | Filter Sustain | float | 0 1 0 1 | 0.2 | 20% | -
98 | fR | Filter Release | float | 0.005 20 0 0.21533827 | 0.4 | 400 ms | -
99 | aA | Amp Attack | float | 0.0005 10 0 0.21533827 | 0.0005 | 0 ms | -
100 | aD | Amp Decay | float | 0.005 20 0 0.21533827 | 1 | 1.00 s | -
101 | aS | Amp Sustain | float | 0 1 0 1 | 0.8 | 80% | -
102 | aR | Amp Release | float | 0.005 20 0 0.21533827 | 0.3 | 300 ms | -
103 | aVel | Amp Velocity | float | 0 1 0 1 | 0.5 | 50% | -
104 | lfoWave | LFO Wave | choice | - | 0 | Triangle | Triangle;Saw;Square;Random
105 | lfoRate | LFO Rate | float | 0.05 20 0 0.36263394 | 5 | 5.00 Hz | -
106 | lfoPitch | LFO to Pitch | float | 0 100 0 0.5 | 0 | 0 ct | -
107 | lfoFilter | LFO to Filter | float | 0 4 0 0.6 | 0 | 0.00 oct | -
108 | wheelVib | Wheel to Vibrato | float | 0 100 0 0.5 | 0 | 0 ct | -
109 | wheelFilter | Wheel to Filter | float | 0 4 0 0.6 | 0 | 0.00 oct | -
110 | atVib | Aftertouch to Vibrato | float | 0 100 0 0.5 | 0 | 0 ct | -
111 | atFilter | Aftertouch to Filter | float | 0 4 0 0.6 | 0 | 0.00 oct | -
112 | lfoSync | LFO Master Clock | switch | - | off | Off | -
113 | lfoDiv | LFO Clock Rate | choice | - | 4 | 1/4 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
114 | arpOn | Arpeggiator | switch | - | off | Off | -
115 | arpMode | Arp Mode | choice | - | 0 | Up | Up;Down;Up/Down;Random;As Played
116 | arpRange | Arp Range | choice | - | 0 | 1 Oct | 1 Oct;2 Oct;3 Oct;4 Oct
117 | arpRate | Arp Rate | choice | - | 3 | 1/16 | 1/4;1/8;1/8T;1/16;1/16T;1/32
118 | synthLayer_B | Synth Layer On (B) | switch | - | off | Off | -
119 | synthVol_B | Synth Volume (B) | float | -40 6 0 2 | 0 | 0.0 dB | -
120 | synthZone_B | Synth Zone (B) | choice | - | 0 | Whole | Whole;Lower;Upper
121 | synthOct_B | Synth Octave (B) | choice | - | 2 | 0 | -2;-1;0;+1;+2
122 | wave_B | Oscillator (B) | choice | - | 0 | Saw | Saw;Square;Pulse;Triangle;Sine;Noise;Sample
123 | shape_B | Shape (B) | float | 0 1 0 1 | 0 | 0% | -
124 | unison_B | Unison (B) | choice | - | 0 | Off | Off;1;2;3
125 | voiceMode_B | Voice Mode (B) | choice | - | 0 | Poly | Poly;Mono;Legato
126 | glide_B | Glide (B) | float | 0 2 0 0.21533827 | 0 | 0 ms | -
127 | filtType_B | Filter Type (B) | choice | - | 1 | LP24 | LP12;LP24;Ladder;Band;HP;Off
128 | cutoff_B | Cutoff (B) | float | 20 20000 0 0.21372369 | 3000 | 3.0 kHz | -
129 | reso_B | Resonance (B) | float | 0 1 0 1 | 0.15 | 15% | -
130 | fEnv_B | Filter Env Amount (B) | float | -1 1 0 1 | 0.3 | +30% | -
131 | fTrack_B | Key Track (B) | float | 0 1 0 1 | 0.5 | 50% | -
132 | fVel_B | Filter Velocity (B) | float | 0 1 0 1 | 0.3 | 30% | -
133 | fA_B | Filter Attack (B) | float | 0.0005 10 0 0.21533827 | 0.0005 | 0 ms | -
134 | fD_B | Filter Decay (B) | float | 0.005 20 0 0.21533827 | 0.6 | 600 ms | -
135 | fS_B | Filter Sustain (B) | float | 0 1 0 1 | 0.2 | 20% | -
136 | fR_B | Filter Release (B) | float | 0.005 20 0 0.21533827 | 0.4 | 400 ms | -
137 | aA_B | Amp Attack (B) | float | 0.0005 10 0 0.21533827 | 0.0005 | 0 ms | -
138 | aD_B | Amp Decay (B) | float | 0.005 20 0 0.21533827 | 1 | 1.00 s | -
139 | aS_B | Amp Sustain (B) | float | 0 1 0 1 | 0.8 | 80% | -
140 | aR_B | Amp Release (B) | float | 0.005 20 0 0.21533827 | 0.3 | 300 ms | -
141 | aVel_B | Amp Velocity (B) | float | 0 1 0 1 | 0.5 | 50% | -
142 | lfoWave_B | LFO Wave (B) | choice | - | 0 | Triangle | Triangle;Saw;Square;Random
143 | lfoRate_B | LFO Rate (B) | float | 0.05 20 0 0.36263394 | 5 | 5.00 Hz | -
144 | lfoPitch_B | LFO to Pitch (B) | float | 0 100 0 0.5 | 0 | 0 ct | -
145 | lfoFilter_B | LFO to Filter (B) | float | 0 4 0 0.6 | 0 | 0.00 oct | -
146 | wheelVib_B | Wheel to Vibrato (B) | float | 0 100 0 0.5 | 0 | 0 ct | -
147 | wheelFilter_B | Wheel to Filter (B) | float | 0 4 0 0.6 | 0 | 0.00 oct | -
148 | atVib_B | Aftertouch to Vibrato (B) | float | 0 100 0 0.5 | 0 | 0 ct | -
149 | atFilter_B | Aftertouch to Filter (B) | float | 0 4 0 0.6 | 0 | 0.00 oct | -
150 | lfoSync_B | LFO Master Clock (B) | switch | - | off | Off | -
151 | lfoDiv_B | LFO Clock Rate (B) | choice | - | 4 | 1/4 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
152 | arpOn_B | Arpeggiator (B) | switch | - | off | Off | -
153 | arpMode_B | Arp Mode (B) | choice | - | 0 | Up | Up;Down;Up/Down;Random;As Played
154 | arpRange_B | Arp Range (B) | choice | - | 0 | 1 Oct | 1 Oct;2 Oct;3 Oct;4 Oct
155 | arpRate_B | Arp Rate (B) | choice | - | 3 | 1/16 | 1/4;1/8;1/8T;1/16;1/16T;1/32
156 | synthLayer_C | Synth Layer On (C) | switch | - | off | Off | -
157 | synthVol_C | Synth Volume (C) | float | -40 6 0 2 | 0 | 0.0 dB | -
158 | synthZone_C | Synth Zone (C) | choice | - | 0 | Whole | Whole;Lower;Upper
159 | synthOct_C | Synth Octave (C) | choice | - | 2 | 0 | -2;-1;0;+1;+2
160 | wave_C | Oscillator (C) | choice | - | 0 | Saw | Saw;Square;Pulse;Triangle;Sine;Noise;Sample
161 | shape_C | Shape (C) | float | 0 1 0 1 | 0 | 0% | -
162 | unison_C | Unison (C) | choice | - | 0 | Off | Off;1;2;3
163 | voiceMode_C | Voice Mode (C) | choice | - | 0 | Poly | Poly;Mono;Legato
164 | glide_C | Glide (C) | float | 0 2 0 0.21533827 | 0 | 0 ms | -
165 | filtType_C | Filter Type (C) | choice | - | 1 | LP24 | LP12;LP24;Ladder;Band;HP;Off
166 | cutoff_C | Cutoff (C) | float | 20 20000 0 0.21372369 | 3000 | 3.0 kHz | -
167 | reso_C | Resonance (C) | float | 0 1 0 1 | 0.15 | 15% | -
168 | fEnv_C | Filter Env Amount (C) | float | -1 1 0 1 | 0.3 | +30% | -
169 | fTrack_C | Key Track (C) | float | 0 1 0 1 | 0.5 | 50% | -
170 | fVel_C | Filter Velocity (C) | float | 0 1 0 1 | 0.3 | 30% | -
171 | fA_C | Filter Attack (C) | float | 0.0005 10 0 0.21533827 | 0.0005 | 0 ms | -
172 | fD_C | Filter Decay (C) | float | 0.005 20 0 0.21533827 | 0.6 | 600 ms | -
173 | fS_C | Filter Sustain (C) | float | 0 1 0 1 | 0.2 | 20% | -
174 | fR_C | Filter Release (C) | float | 0.005 20 0 0.21533827 | 0.4 | 400 ms | -
175 | aA_C | Amp Attack (C) | float | 0.0005 10 0 0.21533827 | 0.0005 | 0 ms | -
176 | aD_C | Amp Decay (C) | float | 0.005 20 0 0.21533827 | 1 | 1.00 s | -
177 | aS_C | Amp Sustain (C) | float | 0 1 0 1 | 0.8 | 80% | -
178 | aR_C | Amp Release (C) | float | 0.005 20 0 0.21533827 | 0.3 | 300 ms | -
179 | aVel_C | Amp Velocity (C) | float | 0 1 0 1 | 0.5 | 50% | -
180 | lfoWave_C | LFO Wave (C) | choice | - | 0 | Triangle | Triangle;Saw;Square;Random
181 | lfoRate_C | LFO Rate (C) | float | 0.05 20 0 0.36263394 | 5 | 5.00 Hz | -
182 | lfoPitch_C | LFO to Pitch (C) | float | 0 100 0 0.5 | 0 | 0 ct | -
183 | lfoFilter_C | LFO to Filter (C) | float | 0 4 0 0.6 | 0 | 0.00 oct | -
184 | wheelVib_C | Wheel to Vibrato (C) | float | 0 100 0 0.5 | 0 | 0 ct | -
185 | wheelFilter_C | Wheel to Filter (C) | float | 0 4 0 0.6 | 0 | 0.00 oct | -
186 | atVib_C | Aftertouch to Vibrato (C) | float | 0 100 0 0.5 | 0 | 0 ct | -
187 | atFilter_C | Aftertouch to Filter (C) | float | 0 4 0 0.6 | 0 | 0.00 oct | -
188 | lfoSync_C | LFO Master Clock (C) | switch | - | off | Off | -
189 | lfoDiv_C | LFO Clock Rate (C) | choice | - | 4 | 1/4 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
190 | arpOn_C | Arpeggiator (C) | switch | - | off | Off | -
191 | arpMode_C | Arp Mode (C) | choice | - | 0 | Up | Up;Down;Up/Down;Random;As Played
192 | arpRange_C | Arp Range (C) | choice | - | 0 | 1 Oct | 1 Oct;2 Oct;3 Oct;4 Oct
193 | arpRate_C | Arp Rate (C) | choice | - | 3 | 1/16 | 1/4;1/8;1/8T;1/16;1/16T;1/32
194 | arpTempo | Master Tempo | float | 40 240 1 1 | 120 | 120 BPM | -
195 | followHost | Follow DAW Tempo | switch | - | on | On | -
196 | split | Split Point | int | 36 96 | 60 | C4 | -
197 | bass | EQ Bass | float | -12 12 0 1 | 0 | 0.0 dB | -
198 | mid | EQ Mid | float | -12 12 0 1 | 0 | 0.0 dB | -
199 | treble | EQ Treble | float | -12 12 0 1 | 0 | 0.0 dB | -
200 | revOn | Reverb On | switch | - | on | On | -
201 | revmix | Reverb Amount | float | 0 1 0 1 | 0.2 | 20% | -
202 | revsize | Reverb Size | float | 0 1 0 1 | 0.5 | 50% | -
203 | revType | Reverb Type | choice | - | 2 | Vavov | Spring;Room;Vavov;Hall;Cathedral
204 | revTone | Reverb Tone | choice | - | 1 | Normal | Dark;Normal;Bright
205 | mod1On | Mod 1 On | switch | - | off | Off | -
206 | mod1Type | Mod 1 Type | choice | - | 0 | Tremolo | Tremolo;Pan;Ring Mod;Wah;Auto-Wah;Pump
207 | mod1Rate | Mod 1 Rate | float | 0.1 12 0 0.62134355 | 4 | 4.00 Hz | -
208 | mod1Amt | Mod 1 Amount | float | 0 1 0 1 | 0.5 | 50% | -
209 | mod1Sync | Mod 1 Master Clock | switch | - | off | Off | -
210 | mod1Div | Mod 1 Clock Rate | choice | - | 6 | 1/8 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
211 | mod2On | Mod 2 On | switch | - | off | Off | -
212 | mod2Type | Mod 2 Type | choice | - | 0 | Chorus | Chorus;Flanger;Phaser;Vibe;Ensemble;Spin
213 | mod2Rate | Mod 2 Rate | float | 0.05 6 0 0.2910881 | 0.6 | 0.60 Hz | -
214 | mod2Amt | Mod 2 Amount | float | 0 1 0 1 | 0.5 | 50% | -
215 | dlyOn | Delay On | switch | - | off | Off | -
216 | dlyTime | Delay Time | float | 0.02 1.5 0 0.4618811 | 0.35 | 350 ms | -
217 | dlyFb | Delay Feedback | float | 0 0.9 0 1 | 0.35 | 35% | -
218 | dlyMix | Delay Mix | float | 0 1 0 1 | 0.3 | 30% | -
219 | dlyPing | Delay Ping-Pong | switch | - | off | Off | -
220 | dlySync | Delay Master Clock | switch | - | off | Off | -
221 | dlyDiv | Delay Clock Time | choice | - | 4 | 1/8D | 1/2;1/4D;1/4;1/4T;1/8D;1/8;1/8T;1/16D;1/16;1/16T;1/32
222 | compOn | Comp On | switch | - | off | Off | -
223 | compAmt | Comp Amount | float | 0 1 0 1 | 0.5 | 50% | -
224 | compFast | Comp Fast | switch | - | off | Off | -
225 | ampType | Amp Sim | choice | - | 0 | Off | Off;Twin;JC;Small
226 | ampDrive | Amp Drive | float | 0 1 0 1 | 0.3 | 30% | -
227 | mod1On_org | Mod 1 On (Organ) | switch | - | off | Off | -
228 | mod1Type_org | Mod 1 Type (Organ) | choice | - | 0 | Tremolo | Tremolo;Pan;Ring Mod;Wah;Auto-Wah;Pump
229 | mod1Rate_org | Mod 1 Rate (Organ) | float | 0.1 12 0 0.62134355 | 4 | 4.00 Hz | -
230 | mod1Amt_org | Mod 1 Amount (Organ) | float | 0 1 0 1 | 0.5 | 50% | -
231 | mod1Sync_org | Mod 1 Master Clock (Organ) | switch | - | off | Off | -
232 | mod1Div_org | Mod 1 Clock Rate (Organ) | choice | - | 6 | 1/8 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
233 | mod2On_org | Mod 2 On (Organ) | switch | - | off | Off | -
234 | mod2Type_org | Mod 2 Type (Organ) | choice | - | 0 | Chorus | Chorus;Flanger;Phaser;Vibe;Ensemble;Spin
235 | mod2Rate_org | Mod 2 Rate (Organ) | float | 0.05 6 0 0.2910881 | 0.6 | 0.60 Hz | -
236 | mod2Amt_org | Mod 2 Amount (Organ) | float | 0 1 0 1 | 0.5 | 50% | -
237 | dlyOn_org | Delay On (Organ) | switch | - | off | Off | -
238 | dlyTime_org | Delay Time (Organ) | float | 0.02 1.5 0 0.4618811 | 0.35 | 350 ms | -
239 | dlyFb_org | Delay Feedback (Organ) | float | 0 0.9 0 1 | 0.35 | 35% | -
240 | dlyMix_org | Delay Mix (Organ) | float | 0 1 0 1 | 0.3 | 30% | -
241 | dlyPing_org | Delay Ping-Pong (Organ) | switch | - | off | Off | -
242 | dlySync_org | Delay Master Clock (Organ) | switch | - | off | Off | -
243 | dlyDiv_org | Delay Clock Time (Organ) | choice | - | 4 | 1/8D | 1/2;1/4D;1/4;1/4T;1/8D;1/8;1/8T;1/16D;1/16;1/16T;1/32
244 | compOn_org | Comp On (Organ) | switch | - | off | Off | -
245 | compAmt_org | Comp Amount (Organ) | float | 0 1 0 1 | 0.5 | 50% | -
246 | compFast_org | Comp Fast (Organ) | switch | - | off | Off | -
247 | bass_org | EQ Bass (Organ) | float | -12 12 0 1 | 0 | 0.0 dB | -
248 | mid_org | EQ Mid (Organ) | float | -12 12 0 1 | 0 | 0.0 dB | -
249 | treble_org | EQ Treble (Organ) | float | -12 12 0 1 | 0 | 0.0 dB | -
250 | ampType_org | Amp Sim (Organ) | choice | - | 0 | Off | Off;Twin;JC;Small
251 | ampDrive_org | Amp Drive (Organ) | float | 0 1 0 1 | 0.3 | 30% | -
252 | mod1On_pA | Mod 1 On (Piano A) | switch | - | off | Off | -
253 | mod1Type_pA | Mod 1 Type (Piano A) | choice | - | 0 | Tremolo | Tremolo;Pan;Ring Mod;Wah;Auto-Wah;Pump
254 | mod1Rate_pA | Mod 1 Rate (Piano A) | float | 0.1 12 0 0.62134355 | 4 | 4.00 Hz | -
255 | mod1Amt_pA | Mod 1 Amount (Piano A) | float | 0 1 0 1 | 0.5 | 50% | -
256 | mod1Sync_pA | Mod 1 Master Clock (Piano A) | switch | - | off | Off | -
257 | mod1Div_pA | Mod 1 Clock Rate (Piano A) | choice | - | 6 | 1/8 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
258 | mod2On_pA | Mod 2 On (Piano A) | switch | - | off | Off | -
259 | mod2Type_pA | Mod 2 Type (Piano A) | choice | - | 0 | Chorus | Chorus;Flanger;Phaser;Vibe;Ensemble;Spin
260 | mod2Rate_pA | Mod 2 Rate (Piano A) | float | 0.05 6 0 0.2910881 | 0.6 | 0.60 Hz | -
261 | mod2Amt_pA | Mod 2 Amount (Piano A) | float | 0 1 0 1 | 0.5 | 50% | -
262 | dlyOn_pA | Delay On (Piano A) | switch | - | off | Off | -
263 | dlyTime_pA | Delay Time (Piano A) | float | 0.02 1.5 0 0.4618811 | 0.35 | 350 ms | -
264 | dlyFb_pA | Delay Feedback (Piano A) | float | 0 0.9 0 1 | 0.35 | 35% | -
265 | dlyMix_pA | Delay Mix (Piano A) | float | 0 1 0 1 | 0.3 | 30% | -
266 | dlyPing_pA | Delay Ping-Pong (Piano A) | switch | - | off | Off | -
267 | dlySync_pA | Delay Master Clock (Piano A) | switch | - | off | Off | -
268 | dlyDiv_pA | Delay Clock Time (Piano A) | choice | - | 4 | 1/8D | 1/2;1/4D;1/4;1/4T;1/8D;1/8;1/8T;1/16D;1/16;1/16T;1/32
269 | compOn_pA | Comp On (Piano A) | switch | - | off | Off | -
270 | compAmt_pA | Comp Amount (Piano A) | float | 0 1 0 1 | 0.5 | 50% | -
271 | compFast_pA | Comp Fast (Piano A) | switch | - | off | Off | -
272 | bass_pA | EQ Bass (Piano A) | float | -12 12 0 1 | 0 | 0.0 dB | -
273 | mid_pA | EQ Mid (Piano A) | float | -12 12 0 1 | 0 | 0.0 dB | -
274 | treble_pA | EQ Treble (Piano A) | float | -12 12 0 1 | 0 | 0.0 dB | -
275 | ampType_pA | Amp Sim (Piano A) | choice | - | 0 | Off | Off;Twin;JC;Small
276 | ampDrive_pA | Amp Drive (Piano A) | float | 0 1 0 1 | 0.3 | 30% | -
277 | mod1On_pB | Mod 1 On (Piano B) | switch | - | off | Off | -
278 | mod1Type_pB | Mod 1 Type (Piano B) | choice | - | 0 | Tremolo | Tremolo;Pan;Ring Mod;Wah;Auto-Wah;Pump
279 | mod1Rate_pB | Mod 1 Rate (Piano B) | float | 0.1 12 0 0.62134355 | 4 | 4.00 Hz | -
280 | mod1Amt_pB | Mod 1 Amount (Piano B) | float | 0 1 0 1 | 0.5 | 50% | -
281 | mod1Sync_pB | Mod 1 Master Clock (Piano B) | switch | - | off | Off | -
282 | mod1Div_pB | Mod 1 Clock Rate (Piano B) | choice | - | 6 | 1/8 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
283 | mod2On_pB | Mod 2 On (Piano B) | switch | - | off | Off | -
284 | mod2Type_pB | Mod 2 Type (Piano B) | choice | - | 0 | Chorus | Chorus;Flanger;Phaser;Vibe;Ensemble;Spin
285 | mod2Rate_pB | Mod 2 Rate (Piano B) | float | 0.05 6 0 0.2910881 | 0.6 | 0.60 Hz | -
286 | mod2Amt_pB | Mod 2 Amount (Piano B) | float | 0 1 0 1 | 0.5 | 50% | -
287 | dlyOn_pB | Delay On (Piano B) | switch | - | off | Off | -
288 | dlyTime_pB | Delay Time (Piano B) | float | 0.02 1.5 0 0.4618811 | 0.35 | 350 ms | -
289 | dlyFb_pB | Delay Feedback (Piano B) | float | 0 0.9 0 1 | 0.35 | 35% | -
290 | dlyMix_pB | Delay Mix (Piano B) | float | 0 1 0 1 | 0.3 | 30% | -
291 | dlyPing_pB | Delay Ping-Pong (Piano B) | switch | - | off | Off | -
292 | dlySync_pB | Delay Master Clock (Piano B) | switch | - | off | Off | -
293 | dlyDiv_pB | Delay Clock Time (Piano B) | choice | - | 4 | 1/8D | 1/2;1/4D;1/4;1/4T;1/8D;1/8;1/8T;1/16D;1/16;1/16T;1/32
294 | compOn_pB | Comp On (Piano B) | switch | - | off | Off | -
295 | compAmt_pB | Comp Amount (Piano B) | float | 0 1 0 1 | 0.5 | 50% | -
296 | compFast_pB | Comp Fast (Piano B) | switch | - | off | Off | -
297 | bass_pB | EQ Bass (Piano B) | float | -12 12 0 1 | 0 | 0.0 dB | -
298 | mid_pB | EQ Mid (Piano B) | float | -12 12 0 1 | 0 | 0.0 dB | -
299 | treble_pB | EQ Treble (Piano B) | float | -12 12 0 1 | 0 | 0.0 dB | -
300 | ampType_pB | Amp Sim (Piano B) | choice | - | 0 | Off | Off;Twin;JC;Small
301 | ampDrive_pB | Amp Drive (Piano B) | float | 0 1 0 1 | 0.3 | 30% | -
302 | mod1On_sA | Mod 1 On (Synth A) | switch | - | off | Off | -
303 | mod1Type_sA | Mod 1 Type (Synth A) | choice | - | 0 | Tremolo | Tremolo;Pan;Ring Mod;Wah;Auto-Wah;Pump
304 | mod1Rate_sA | Mod 1 Rate (Synth A) | float | 0.1 12 0 0.62134355 | 4 | 4.00 Hz | -
305 | mod1Amt_sA | Mod 1 Amount (Synth A) | float | 0 1 0 1 | 0.5 | 50% | -
306 | mod1Sync_sA | Mod 1 Master Clock (Synth A) | switch | - | off | Off | -
307 | mod1Div_sA | Mod 1 Clock Rate (Synth A) | choice | - | 6 | 1/8 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
308 | mod2On_sA | Mod 2 On (Synth A) | switch | - | off | Off | -
309 | mod2Type_sA | Mod 2 Type (Synth A) | choice | - | 0 | Chorus | Chorus;Flanger;Phaser;Vibe;Ensemble;Spin
310 | mod2Rate_sA | Mod 2 Rate (Synth A) | float | 0.05 6 0 0.2910881 | 0.6 | 0.60 Hz | -
311 | mod2Amt_sA | Mod 2 Amount (Synth A) | float | 0 1 0 1 | 0.5 | 50% | -
312 | dlyOn_sA | Delay On (Synth A) | switch | - | off | Off | -
313 | dlyTime_sA | Delay Time (Synth A) | float | 0.02 1.5 0 0.4618811 | 0.35 | 350 ms | -
314 | dlyFb_sA | Delay Feedback (Synth A) | float | 0 0.9 0 1 | 0.35 | 35% | -
315 | dlyMix_sA | Delay Mix (Synth A) | float | 0 1 0 1 | 0.3 | 30% | -
316 | dlyPing_sA | Delay Ping-Pong (Synth A) | switch | - | off | Off | -
317 | dlySync_sA | Delay Master Clock (Synth A) | switch | - | off | Off | -
318 | dlyDiv_sA | Delay Clock Time (Synth A) | choice | - | 4 | 1/8D | 1/2;1/4D;1/4;1/4T;1/8D;1/8;1/8T;1/16D;1/16;1/16T;1/32
319 | compOn_sA | Comp On (Synth A) | switch | - | off | Off | -
320 | compAmt_sA | Comp Amount (Synth A) | float | 0 1 0 1 | 0.5 | 50% | -
321 | compFast_sA | Comp Fast (Synth A) | switch | - | off | Off | -
322 | bass_sA | EQ Bass (Synth A) | float | -12 12 0 1 | 0 | 0.0 dB | -
323 | mid_sA | EQ Mid (Synth A) | float | -12 12 0 1 | 0 | 0.0 dB | -
324 | treble_sA | EQ Treble (Synth A) | float | -12 12 0 1 | 0 | 0.0 dB | -
325 | ampType_sA | Amp Sim (Synth A) | choice | - | 0 | Off | Off;Twin;JC;Small
326 | ampDrive_sA | Amp Drive (Synth A) | float | 0 1 0 1 | 0.3 | 30% | -
327 | mod1On_sB | Mod 1 On (Synth B) | switch | - | off | Off | -
328 | mod1Type_sB | Mod 1 Type (Synth B) | choice | - | 0 | Tremolo | Tremolo;Pan;Ring Mod;Wah;Auto-Wah;Pump
329 | mod1Rate_sB | Mod 1 Rate (Synth B) | float | 0.1 12 0 0.62134355 | 4 | 4.00 Hz | -
330 | mod1Amt_sB | Mod 1 Amount (Synth B) | float | 0 1 0 1 | 0.5 | 50% | -
331 | mod1Sync_sB | Mod 1 Master Clock (Synth B) | switch | - | off | Off | -
332 | mod1Div_sB | Mod 1 Clock Rate (Synth B) | choice | - | 6 | 1/8 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
333 | mod2On_sB | Mod 2 On (Synth B) | switch | - | off | Off | -
334 | mod2Type_sB | Mod 2 Type (Synth B) | choice | - | 0 | Chorus | Chorus;Flanger;Phaser;Vibe;Ensemble;Spin
335 | mod2Rate_sB | Mod 2 Rate (Synth B) | float | 0.05 6 0 0.2910881 | 0.6 | 0.60 Hz | -
336 | mod2Amt_sB | Mod 2 Amount (Synth B) | float | 0 1 0 1 | 0.5 | 50% | -
337 | dlyOn_sB | Delay On (Synth B) | switch | - | off | Off | -
338 | dlyTime_sB | Delay Time (Synth B) | float | 0.02 1.5 0 0.4618811 | 0.35 | 350 ms | -
339 | dlyFb_sB | Delay Feedback (Synth B) | float | 0 0.9 0 1 | 0.35 | 35% | -
340 | dlyMix_sB | Delay Mix (Synth B) | float | 0 1 0 1 | 0.3 | 30% | -
341 | dlyPing_sB | Delay Ping-Pong (Synth B) | switch | - | off | Off | -
342 | dlySync_sB | Delay Master Clock (Synth B) | switch | - | off | Off | -
343 | dlyDiv_sB | Delay Clock Time (Synth B) | choice | - | 4 | 1/8D | 1/2;1/4D;1/4;1/4T;1/8D;1/8;1/8T;1/16D;1/16;1/16T;1/32
344 | compOn_sB | Comp On (Synth B) | switch | - | off | Off | -
345 | compAmt_sB | Comp Amount (Synth B) | float | 0 1 0 1 | 0.5 | 50% | -
346 | compFast_sB | Comp Fast (Synth B) | switch | - | off | Off | -
347 | bass_sB | EQ Bass (Synth B) | float | -12 12 0 1 | 0 | 0.0 dB | -
348 | mid_sB | EQ Mid (Synth B) | float | -12 12 0 1 | 0 | 0.0 dB | -
349 | treble_sB | EQ Treble (Synth B) | float | -12 12 0 1 | 0 | 0.0 dB | -
350 | ampType_sB | Amp Sim (Synth B) | choice | - | 0 | Off | Off;Twin;JC;Small
351 | ampDrive_sB | Amp Drive (Synth B) | float | 0 1 0 1 | 0.3 | 30% | -
352 | mod1On_sC | Mod 1 On (Synth C) | switch | - | off | Off | -
353 | mod1Type_sC | Mod 1 Type (Synth C) | choice | - | 0 | Tremolo | Tremolo;Pan;Ring Mod;Wah;Auto-Wah;Pump
354 | mod1Rate_sC | Mod 1 Rate (Synth C) | float | 0.1 12 0 0.62134355 | 4 | 4.00 Hz | -
355 | mod1Amt_sC | Mod 1 Amount (Synth C) | float | 0 1 0 1 | 0.5 | 50% | -
356 | mod1Sync_sC | Mod 1 Master Clock (Synth C) | switch | - | off | Off | -
357 | mod1Div_sC | Mod 1 Clock Rate (Synth C) | choice | - | 6 | 1/8 | 4 Bars;2 Bars;1 Bar;1/2;1/4;1/4T;1/8;1/8T;1/16;1/16T;1/32
358 | mod2On_sC | Mod 2 On (Synth C) | switch | - | off | Off | -
359 | mod2Type_sC | Mod 2 Type (Synth C) | choice | - | 0 | Chorus | Chorus;Flanger;Phaser;Vibe;Ensemble;Spin
360 | mod2Rate_sC | Mod 2 Rate (Synth C) | float | 0.05 6 0 0.2910881 | 0.6 | 0.60 Hz | -
361 | mod2Amt_sC | Mod 2 Amount (Synth C) | float | 0 1 0 1 | 0.5 | 50% | -
362 | dlyOn_sC | Delay On (Synth C) | switch | - | off | Off | -
363 | dlyTime_sC | Delay Time (Synth C) | float | 0.02 1.5 0 0.4618811 | 0.35 | 350 ms | -
364 | dlyFb_sC | Delay Feedback (Synth C) | float | 0 0.9 0 1 | 0.35 | 35% | -
365 | dlyMix_sC | Delay Mix (Synth C) | float | 0 1 0 1 | 0.3 | 30% | -
366 | dlyPing_sC | Delay Ping-Pong (Synth C) | switch | - | off | Off | -
367 | dlySync_sC | Delay Master Clock (Synth C) | switch | - | off | Off | -
368 | dlyDiv_sC | Delay Clock Time (Synth C) | choice | - | 4 | 1/8D | 1/2;1/4D;1/4;1/4T;1/8D;1/8;1/8T;1/16D;1/16;1/16T;1/32
369 | compOn_sC | Comp On (Synth C) | switch | - | off | Off | -
370 | compAmt_sC | Comp Amount (Synth C) | float | 0 1 0 1 | 0.5 | 50% | -
371 | compFast_sC | Comp Fast (Synth C) | switch | - | off | Off | -
372 | bass_sC | EQ Bass (Synth C) | float | -12 12 0 1 | 0 | 0.0 dB | -
373 | mid_sC | EQ Mid (Synth C) | float | -12 12 0 1 | 0 | 0.0 dB | -
374 | treble_sC | EQ Treble (Synth C) | float | -12 12 0 1 | 0 | 0.0 dB | -
375 | ampType_sC | Amp Sim (Synth C) | choice | - | 0 | Off | Off;Twin;JC;Small
376 | ampDrive_sC | Amp Drive (Synth C) | float | 0 1 0 1 | 0.3 | 30% | -
377 | volume | Volume | float | -40 6 0 2 | 0 | 0.0 dB | -
)";
