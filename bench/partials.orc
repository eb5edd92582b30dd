; The synthesiser's tones of partials as a Csound orchestra, for timing beside it: the same
; partials and levels, the same envelopes, each from a table read by poscil rather than by the
; synthesiser's recurrences. p4 the amplitude, p5 the frequency in Hz, p6 the written length in
; seconds; p3 is p6 and the release. A partial at or above half the rate is left out.
sr = 48000
ksmps = 32
nchnls = 1
0dbfs = 32768

; The organ's eight harmonics in one table, their levels over their sum (2.7): a principal pipe.
giOrgan ftgen 1, 0, 65536, 10, 1/2.7, 0.6/2.7, 0.4/2.7, 0.25/2.7, 0.2/2.7, 0.12/2.7, 0.08/2.7, 0.05/2.7
giSine ftgen 2, 0, 65536, 10, 1

; Organ: a rise over 10 ms, held to the written end, a fall over 20 ms. A table of eight
; harmonics holds only those that sound at the note's pitch: higher notes take fewer.
instr 1
  iattack = 0.010
  irelease = 0.020
  aenv linseg 0, iattack, 1, p6 - iattack, 1, irelease, 0
  aout poscil p4, p5, 1
  out aout * aenv
endin

; One harpsichord partial h: its level sin(hπ/7)/h over the sum of the levels' sizes, dying away
; over τ = 1.2 s × √(middle C / (h F)) from the note's start, for idur seconds.
opcode Partial, a, iiii
  ih, iamp, ifreq, idur xin
  ilevel = sin(ih * $M_PI / 7) / ih / 2.125734261703301
  itau = 1.2 * sqrt(261.6255653005986 / (ih * ifreq))
  adecay expseg 1, idur, exp(-idur / itau)
  apartial poscil iamp * ilevel * (ih * ifreq < sr / 2 ? 1 : 0), ih * ifreq, 2
  xout apartial * adecay
endop

; Harpsichord: sixteen partials (the 7th and 14th silent), a rise over 1 ms, a fall over 30 ms.
instr 2
  iattack = 0.001
  irelease = 0.030
  aenv linseg 0, iattack, 1, p6 - iattack, 1, irelease, 0
  a1 Partial 1, p4, p5, p3
  a2 Partial 2, p4, p5, p3
  a3 Partial 3, p4, p5, p3
  a4 Partial 4, p4, p5, p3
  a5 Partial 5, p4, p5, p3
  a6 Partial 6, p4, p5, p3
  a8 Partial 8, p4, p5, p3
  a9 Partial 9, p4, p5, p3
  a10 Partial 10, p4, p5, p3
  a11 Partial 11, p4, p5, p3
  a12 Partial 12, p4, p5, p3
  a13 Partial 13, p4, p5, p3
  a15 Partial 15, p4, p5, p3
  a16 Partial 16, p4, p5, p3
  out (a1 + a2 + a3 + a4 + a5 + a6 + a8 + a9 + a10 + a11 + a12 + a13 + a15 + a16) * aenv
endin
