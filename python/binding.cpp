// SPDX-License-Identifier: MIT
// tunepitch._tunepitch: the library's fifteen functions under their C
// names, their numeric ones over arrays, and the tuner engine and strum
// mode's reader over a whole array.  The Python names and errors are
// tunepitch/__init__.py's; this layer only calls, loops and copies, so
// that nothing of the conversions is written twice.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "note_list.h"
#include "tunepitch.h"
#include "tunepitch_strum.h"
#include "tunepitch_tuner.h"
#include "tuning.h"

namespace py = pybind11;

namespace {

// Names of at most four characters, as fixed-width bytes for numpy ("S4").
constexpr size_t nameBytes = 4;

// The library's text arguments: a str as UTF-8 or bytes as they are.
// Returns the text to pass; its storage is `keep`'s.
char *textArgument(const py::handle &text, std::string &keep) {
    if (!py::isinstance<py::bytes>(text) && !py::isinstance<py::str>(text))
        throw py::type_error("a pitch name is a str or bytes");
    keep = text.cast<std::string>();
    return keep.data();
}

// A character argument (letter or modifier): a str or bytes of one
// character, or an int 0 to 255 for the byte itself (0 for natural).
// ValueError for an int outside a byte, which would otherwise wrap.
char charArgument(const py::handle &c) {
    if (py::isinstance<py::int_>(c)) {
        // Compared as Python ints: a cast of a larger one would fail first.
        const auto n = py::reinterpret_borrow<py::int_>(c);
        if (n < py::int_(0) || n > py::int_(255))
            throw py::value_error("a letter or modifier given as a number is a byte, 0 to 255");
        return static_cast<char>(static_cast<unsigned char>(n.cast<int>()));
    }
    std::string s;
    textArgument(c, s);
    if (s.size() != 1) throw py::value_error("a letter or modifier is one character");
    return s[0];
}

// Names of `count` results written by `name`, as fixed-width bytes.
template <typename T, typename F>
py::bytes names(const py::array_t<T, py::array::c_style | py::array::forcecast> &in, F name) {
    const auto n = static_cast<size_t>(in.size());
    std::string out(n * nameBytes, '\0');
    const T *v = in.data();
    {
        py::gil_scoped_release unlocked;
        for (size_t i = 0; i < n; ++i) std::strncpy(&out[i * nameBytes], name(v[i]), nameBytes);
    }
    return py::bytes(out);
}

py::array_t<double> snapFrequencies(const py::array_t<double, py::array::c_style | py::array::forcecast> &in) {
    py::array_t<double> out(in.request().shape);
    const double *v = in.data();
    double *o = out.mutable_data();
    const auto n = static_cast<size_t>(in.size());
    py::gil_scoped_release unlocked;
    for (size_t i = 0; i < n; ++i) o[i] = convertApproxFreqToPitchFreq(v[i]);
    return out;
}

// ---- The tracker ----

// The rows of `tunepitch-tune --list`, by the engine's note list, which
// the command line lists by too (python/tests/test_notes.py compares the
// two on rendered files).  The list is about 1 MB: on the heap.
class NoteList {
public:
    NoteList() : list_(new TunepitchNoteList()) {}
    void show(const TunepitchDisplay &d) {
        TunepitchListedNote row;
        if (tunepitchNoteListShow(list_.get(), &d, &row)) listed.push_back(row);
    }
    void end() {
        TunepitchListedNote row;
        if (tunepitchNoteListEnd(list_.get(), &row)) listed.push_back(row);
    }
    std::vector<TunepitchListedNote> listed;

private:
    std::unique_ptr<TunepitchNoteList> list_;
};

// Samples as the engine takes them: float, mono.  A 1-D float32 array
// with unit stride, aligned for a float, is passed as it is; anything else (float64, strides,
// channels) goes through a hop-sized buffer, one channel or their mix
// summed in float and divided by the count, as tunepitch-tune's toMono
// does after libsndfile has made floats of the file.
class Samples {
public:
    Samples(const py::array &y, int channel) : array_(y) {
        if (y.ndim() != 1 && y.ndim() != 2)
            throw py::value_error("samples are a 1-D array, or 2-D with a column per channel (frames, channels)");
        if (y.dtype().is(py::dtype::of<float>()))
            single_ = true;
        else if (!y.dtype().is(py::dtype::of<double>()))
            throw py::type_error("samples are float32 or float64, full scale +-1");
        frames_ = static_cast<size_t>(y.shape(0));
        channels_ = y.ndim() == 2 ? static_cast<size_t>(y.shape(1)) : 1;
        frameStride_ = y.strides(0);
        channelStride_ = y.ndim() == 2 ? y.strides(1) : 0;
        if (channels_ == 0) throw py::value_error("samples with no channel");
        if (channel < 0 || static_cast<size_t>(channel) > channels_)
            throw py::value_error("channel " + std::to_string(channel) + ": the samples have " +
                                  std::to_string(channels_) + " channel" + (channels_ == 1 ? "" : "s"));
        channel_ = channel;
        base_ = static_cast<const char *>(y.data());
        // An unaligned view (np.frombuffer at an odd offset) is not read as
        // floats in place: that is undefined, and a fault on some targets.
        direct_ = single_ && channels_ == 1 && frameStride_ == static_cast<py::ssize_t>(sizeof(float)) &&
                  reinterpret_cast<std::uintptr_t>(base_) % alignof(float) == 0;
    }
    size_t frames() const { return frames_; }
    // `n` mono samples from frame `at`, in `buffer` unless they can be read
    // in place.
    const float *get(size_t at, size_t n, float *buffer) const {
        if (direct_) return reinterpret_cast<const float *>(base_) + at;
        for (size_t i = 0; i < n; ++i) {
            const char *frame = base_ + static_cast<py::ssize_t>(at + i) * frameStride_;
            if (channel_ > 0) {
                buffer[i] = sample(frame + (channel_ - 1) * channelStride_);
                continue;
            }
            float sum = 0.0f;
            for (size_t c = 0; c < channels_; ++c) sum += sample(frame + static_cast<py::ssize_t>(c) * channelStride_);
            buffer[i] = sum / static_cast<float>(channels_);
        }
        return buffer;
    }

private:
    float sample(const char *p) const {
        if (single_) {
            float f;
            std::memcpy(&f, p, sizeof f);
            return f;
        }
        double d;
        std::memcpy(&d, p, sizeof d);
        return static_cast<float>(d);
    }
    py::array array_;  // held, so that the samples outlive the run without the GIL
    const char *base_ = nullptr;
    size_t frames_ = 0, channels_ = 1;
    py::ssize_t frameStride_ = 0, channelStride_ = 0;
    int channel_ = 0;
    bool single_ = false, direct_ = false;
};

struct TunerDeleter {
    void operator()(TunepitchTuner *t) const { tunepitchTunerDestroy(t); }
};

struct StrumDeleter {
    void operator()(TunepitchStrum *s) const { tunepitchStrumDestroy(s); }
};

const TunepitchNaming naming = {convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};

// ValueError for a rate that neither engine takes.
void checkRate(double rate) {
    if (!(rate >= TUNEPITCH_TUNER_MIN_RATE && rate <= TUNEPITCH_TUNER_MAX_RATE))
        throw py::value_error("the sample rate, " + std::to_string(rate) + " Hz, is out of range (" +
                              std::to_string(TUNEPITCH_TUNER_MIN_RATE) + " to " +
                              std::to_string(TUNEPITCH_TUNER_MAX_RATE) + " Hz)");
}

// Why a reference that both engines refuse is refused.
std::string a4Refused(double a4) {
    return "a4 is " + std::to_string(a4) + " Hz: it must be from " + std::to_string(TUNEPITCH_TUNER_MIN_A4) + " to " +
           std::to_string(TUNEPITCH_TUNER_MAX_A4);
}

std::unique_ptr<TunepitchTuner, TunerDeleter> makeTuner(double rate, double a4, int transpose, bool flats) {
    checkRate(rate);
    std::unique_ptr<TunepitchTuner, TunerDeleter> t(tunepitchTunerCreate(rate, &naming));
    if (!t) throw std::bad_alloc();
    if (!tunepitchTunerSetReference(t.get(), a4)) throw py::value_error(a4Refused(a4));
    if (!tunepitchTunerSetTranspose(t.get(), transpose))
        throw py::value_error("transpose is " + std::to_string(transpose) + ": it must be from " +
                              std::to_string(TUNEPITCH_TUNER_MIN_TRANSPOSE) + " to " +
                              std::to_string(TUNEPITCH_TUNER_MAX_TRANSPOSE) + " semitones");
    tunepitchTunerSetFlats(t.get(), flats ? 1 : 0);
    return t;
}

// Feeds the samples to `process` in pieces of at most a hop, as the
// command line feeds an engine, so that every analysis is seen.  Without
// the GIL: `process` must not touch Python.
template <typename F>
void feed(size_t hop, const Samples &s, F process) {
    const size_t frames = s.frames();
    std::vector<float> buffer(hop);
    py::gil_scoped_release unlocked;
    for (size_t at = 0; at < frames; at += hop) {
        const size_t n = std::min(hop, frames - at);
        process(s.get(at, n, buffer.data()), n);
    }
}

// The tuner over the samples; calls `seen` with each display, without
// the GIL.
template <typename F>
void run(TunepitchTuner *t, const Samples &s, F seen) {
    feed(tunepitchTunerHop(t), s, [&](const float *samples, size_t n) {
        if (tunepitchTunerProcess(t, samples, n) > 0) seen(*tunepitchTunerDisplay(t));
    });
}

// What the display tunes against, as track() takes it: names and notes as
// text ("" for none), read by the engine's own tuning.h, so that the
// command line and this take the same ones.
struct Against {
    std::string instrument, tuning, target, temperament, key;
    int capo = 0;
    double targetHz = 0.0, inTune = TUNEPITCH_TUNER_IN_TUNE_CENTS;
};

// The strings of an instrument's tuning (its first with no `tuning`), of
// notes written thickest first (`tuning` alone, or beside an instrument
// that has no tuning of that name), raised by a capo; no strings for
// neither.  ValueError for a name or note that is none, or a capo out of
// range or without strings.
TunepitchTuning stringsOf(const std::string &instrument, const std::string &tuning, int capo) {
    TunepitchTuning strings{};
    if (!instrument.empty()) {
        const TunepitchTuningPreset *preset =
            tunepitchTuningFind(instrument.c_str(), tuning.empty() ? nullptr : tuning.c_str());
        if (preset != nullptr) {
            strings = preset->strings;
        } else if (tunepitchTuningFind(instrument.c_str(), nullptr) == nullptr) {
            throw py::value_error("instrument " + instrument + ": no such instrument");
        } else if (!tunepitchTuningParse(tuning.c_str(), &strings, nullptr)) {
            throw py::value_error("tuning " + tuning + ": not a tuning of " + instrument + " nor notes");
        }
    } else if (!tuning.empty()) {
        size_t at = 0;
        if (!tunepitchTuningParse(tuning.c_str(), &strings, &at))
            throw py::value_error("tuning " + tuning + ": no note at byte " + std::to_string(at));
    }
    if (capo != 0 && strings.count == 0) throw py::value_error("a capo needs an instrument or tuning");
    if (!tunepitchTuningCapo(&strings, capo))
        throw py::value_error("capo " + std::to_string(capo) + ": it must be from 0 to " +
                              std::to_string(TUNEPITCH_TUNING_MAX_CAPO) + " with every string in MIDI");
    return strings;
}

void setAgainst(TunepitchTuner *t, double a4, const Against &s) {
    TunepitchTemperament temperament{};
    const TunepitchTemperament *tempered = nullptr;
    if (!s.temperament.empty()) {
        const int kind = tunepitchTemperamentFind(s.temperament.c_str());
        if (kind < 0) throw py::value_error("temperament " + s.temperament + ": no such temperament");
        const int key = s.key.empty() ? 0 : tunepitchKeyParse(s.key.c_str());
        if (key < 0) throw py::value_error("key " + s.key + ": not a letter A to G with at most one # or b");
        tunepitchTemperamentMake(kind, key, &temperament);
        tempered = &temperament;
    } else if (!s.key.empty()) {
        throw py::value_error("key " + s.key + " without a temperament");
    }
    tunepitchTunerSetTemperament(t, tempered);
    const TunepitchTuning strings = stringsOf(s.instrument, s.tuning, s.capo);
    tunepitchTunerSetTuning(t, &strings);
    double hz = s.targetHz;
    if (!s.target.empty()) {
        int midi = 0;
        if (tunepitchNoteParse(s.target.c_str(), &midi) != s.target.size())
            throw py::value_error("target " + s.target + ": not a note name");
        hz = tunepitchTemperamentHz(tempered, a4, midi);
    }
    if (!tunepitchTunerSetTarget(t, hz))
        throw py::value_error("target " + std::to_string(hz) + " Hz: it must be from 1 Hz to 20 kHz");
    if (!tunepitchTunerSetInTune(t, s.inTune))
        throw py::value_error("in_tune is " + std::to_string(s.inTune) + " c: it must be above 0 and at most " +
                              std::to_string(TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS));
}

// track: the display at every analysis, as a dict of arrays.
py::dict track(const py::array &y, double rate, double a4, int transpose, bool flats, int channel,
               const Against &against) {
    const Samples s(y, channel);
    auto t = makeTuner(rate, a4, transpose, flats);
    setAgainst(t.get(), a4, against);
    const size_t hop = tunepitchTunerHop(t.get());
    const auto most = static_cast<py::ssize_t>((s.frames() + hop - 1) / hop);
    py::array_t<double> times(most), hz(most), cents(most), level(most), targetHz(most);
    py::array_t<int> midi(most), string(most);
    py::array_t<bool> sounding(most), inTune(most);
    py::array_t<unsigned long> notes(most);
    std::string names(static_cast<size_t>(most) * TUNEPITCH_TUNER_NAME_SIZE, '\0'), targets(names);
    double *pt = times.mutable_data(), *ph = hz.mutable_data(), *pc = cents.mutable_data(), *pl = level.mutable_data(),
           *pth = targetHz.mutable_data();
    int *pm = midi.mutable_data(), *pstring = string.mutable_data();
    bool *ps = sounding.mutable_data(), *pi = inTune.mutable_data();
    unsigned long *pn = notes.mutable_data();
    char *pnames = names.data(), *ptargets = targets.data();
    py::ssize_t k = 0;
    run(t.get(), s, [&](const TunepitchDisplay &d) {
        pt[k] = d.time;
        ph[k] = d.frequency;
        pc[k] = d.cents;
        pl[k] = d.level;
        pm[k] = d.midiNote;
        ps[k] = d.sounding != 0;
        pn[k] = d.notes;
        pth[k] = d.targetHz;
        pstring[k] = d.string;
        pi[k] = d.inTune != 0;
        // Up to the NUL, zeros after it: the engine leaves the rest as it was.
        std::strncpy(pnames + k * TUNEPITCH_TUNER_NAME_SIZE, d.name, TUNEPITCH_TUNER_NAME_SIZE);
        std::strncpy(ptargets + k * TUNEPITCH_TUNER_NAME_SIZE, d.target, TUNEPITCH_TUNER_NAME_SIZE);
        ++k;
    });
    py::dict out;
    out["times"] = times[py::slice(0, k, 1)];
    out["hz"] = hz[py::slice(0, k, 1)];
    out["cents"] = cents[py::slice(0, k, 1)];
    out["level"] = level[py::slice(0, k, 1)];
    out["midi"] = midi[py::slice(0, k, 1)];
    out["sounding"] = sounding[py::slice(0, k, 1)];
    out["notes"] = notes[py::slice(0, k, 1)];
    out["names"] = py::bytes(names.data(), static_cast<size_t>(k) * TUNEPITCH_TUNER_NAME_SIZE);
    out["target"] = py::bytes(targets.data(), static_cast<size_t>(k) * TUNEPITCH_TUNER_NAME_SIZE);
    out["target_hz"] = targetHz[py::slice(0, k, 1)];
    out["string"] = string[py::slice(0, k, 1)];
    out["in_tune"] = inTune[py::slice(0, k, 1)];
    out["hop"] = hop;
    return out;
}

// strum: strum mode's display at every analysis, as a dict of arrays,
// a row an analysis and a column a string (as written, thickest first);
// hz, cents and level NaN where a string is not heard.
py::dict strum(const py::array &y, double rate, double a4, int channel, const TunepitchTuning &strings, int mode) {
    const Samples s(y, channel);
    checkRate(rate);
    if (strings.count == 0) throw py::value_error("strum mode reads the strings of an instrument or a tuning");
    for (int k = 0; k < strings.count; ++k) {
        if (strings.notes[k] >= TUNEPITCH_STRUM_LOWEST_NOTE && strings.notes[k] <= TUNEPITCH_STRUM_HIGHEST_NOTE)
            continue;
        // Each name appended before the next call reuses the thread's result text.
        std::string why = "string " + std::to_string(strings.count - k) + " is MIDI " +
                          std::to_string(strings.notes[k]) + ": strum mode reads strings from ";
        why += convertMidiNoteToPitchString(TUNEPITCH_STRUM_LOWEST_NOTE);
        why += " to ";
        why += convertMidiNoteToPitchString(TUNEPITCH_STRUM_HIGHEST_NOTE);
        throw py::value_error(why);
    }
    std::unique_ptr<TunepitchStrum, StrumDeleter> r(tunepitchStrumCreate(rate, &strings));
    if (!r) throw std::bad_alloc();
    if (!tunepitchStrumSetReference(r.get(), a4)) throw py::value_error(a4Refused(a4));
    if (!tunepitchStrumSetMode(r.get(), mode)) throw py::value_error("strum mode " + std::to_string(mode));
    const size_t hop = tunepitchStrumHop(r.get()), count = static_cast<size_t>(strings.count);
    const auto most = static_cast<py::ssize_t>((s.frames() + hop - 1) / hop), n = static_cast<py::ssize_t>(count);
    py::array_t<double> times(most), onsets(most), hz({most, n}), cents({most, n}), level({most, n});
    py::array_t<bool> strummed(most), showAll(most), sounding({most, n});
    py::array_t<unsigned long> strums(most);
    py::array_t<int> number(n), note(n);
    py::array_t<double> targetHz(n);
    // The targets, set at the reference before any audio.
    const TunepitchStrumDisplay &before = *tunepitchStrumDisplay(r.get());
    for (size_t k = 0; k < count; ++k) {
        number.mutable_data()[k] = before.strings[k].string;
        note.mutable_data()[k] = before.strings[k].note;
        targetHz.mutable_data()[k] = before.strings[k].targetHz;
    }
    double *pt = times.mutable_data(), *po = onsets.mutable_data(), *ph = hz.mutable_data(), *pc = cents.mutable_data(),
           *pl = level.mutable_data();
    bool *pstrummed = strummed.mutable_data(), *pall = showAll.mutable_data(), *ps = sounding.mutable_data();
    unsigned long *pn = strums.mutable_data();
    constexpr double unheard = std::numeric_limits<double>::quiet_NaN();
    size_t row = 0;
    feed(hop, s, [&](const float *samples, size_t frames) {
        if (tunepitchStrumProcess(r.get(), samples, frames) == 0) return;
        const TunepitchStrumDisplay &d = *tunepitchStrumDisplay(r.get());
        pt[row] = d.time;
        po[row] = d.onset;
        pstrummed[row] = d.strummed != 0;
        pall[row] = d.showAll != 0;
        pn[row] = d.strums;
        for (size_t k = 0; k < count; ++k) {
            const TunepitchStrumString &string = d.strings[k];
            const size_t at = row * count + k;
            ps[at] = string.sounding != 0;
            ph[at] = string.sounding ? string.hz : unheard;
            pc[at] = string.sounding ? string.cents : unheard;
            pl[at] = string.sounding ? string.level : unheard;
        }
        ++row;
    });
    const auto k = static_cast<py::ssize_t>(row);
    py::dict out;
    out["times"] = times[py::slice(0, k, 1)];
    out["onsets"] = onsets[py::slice(0, k, 1)];
    out["strummed"] = strummed[py::slice(0, k, 1)];
    out["show_all"] = showAll[py::slice(0, k, 1)];
    out["strums"] = strums[py::slice(0, k, 1)];
    out["sounding"] = sounding[py::slice(0, k, 1)];
    out["hz"] = hz[py::slice(0, k, 1)];
    out["cents"] = cents[py::slice(0, k, 1)];
    out["level"] = level[py::slice(0, k, 1)];
    out["strings"] = number;
    out["target_midi"] = note;
    out["target_hz"] = targetHz;
    out["hop"] = hop;
    return out;
}

// notes: the rows of tunepitch-tune --list, as tuples (time, name, midi,
// hz, cents, level).
py::list notes(const py::array &y, double rate, double a4, int transpose, bool flats, int channel) {
    const Samples s(y, channel);
    auto t = makeTuner(rate, a4, transpose, flats);
    NoteList list;
    run(t.get(), s, [&](const TunepitchDisplay &d) { list.show(d); });
    list.end();
    py::list out;
    for (const TunepitchListedNote &n : list.listed)
        out.append(py::make_tuple(n.time, n.name, n.midiNote, n.hz, n.cents, n.level));
    return out;
}

}  // namespace

PYBIND11_MODULE(_tunepitch, m) {
    m.doc() = "The tunepitch library and tuner engine; use the tunepitch package, not this module.";
    m.def("getTunerBundleVersionNumber", getTunerBundleVersionNumber);
    m.def("convertPitchStringToFreq", [](const py::handle &s) {
        std::string keep;
        return convertPitchStringToFreq(textArgument(s, keep));
    });
    m.def("convertPitchToFreq", [](const py::handle &c, const py::handle &mod, int octave) {
        return convertPitchToFreq(charArgument(c), charArgument(mod), octave);
    });
    m.def("convertApproxFreqToPitchFreq", convertApproxFreqToPitchFreq);
    m.def("convertApproxFreqToPitchString", [](double f) { return py::bytes(convertApproxFreqToPitchString(f)); });
    m.def("convertPitchStringToMidiNote", [](const py::handle &s) {
        std::string keep;
        return convertPitchStringToMidiNote(textArgument(s, keep));
    });
    m.def("convertPitchToMidiNote", [](const py::handle &c, const py::handle &mod, int octave) {
        return convertPitchToMidiNote(charArgument(c), charArgument(mod), octave);
    });
    m.def("convertMidiNoteToPitchString", [](int n) { return py::bytes(convertMidiNoteToPitchString(n)); });
    m.def("convertMidiNoteToMidiPitchString", [](int n) { return py::bytes(convertMidiNoteToMidiPitchString(n)); });
    m.def("convertPitchToMidiPitch", [](const py::handle &c, const py::handle &mod, int octave) {
        return py::bytes(convertPitchToMidiPitch(charArgument(c), charArgument(mod), octave));
    });
    m.def("convertMidiPitchToPitch", [](const py::handle &c, const py::handle &mod, int octave) {
        return py::bytes(convertMidiPitchToPitch(charArgument(c), charArgument(mod), octave));
    });
    m.def("convertPitchStringToMidiPitchString", [](const py::handle &s) {
        std::string keep;
        return py::bytes(convertPitchStringToMidiPitchString(textArgument(s, keep)));
    });
    m.def("pitchClassFromPitchString", [](const py::handle &s) {
        std::string keep;
        return py::bytes(std::string(1, pitchClassFromPitchString(textArgument(s, keep))));
    });
    m.def("modifierFromPitchString", [](const py::handle &s) {
        std::string keep;
        return py::bytes(std::string(1, modifierFromPitchString(textArgument(s, keep))));
    });
    m.def("octaveFromPitchString", [](const py::handle &s) {
        std::string keep;
        return octaveFromPitchString(textArgument(s, keep));
    });

    // Over arrays, element by element, without the GIL: the frequencies
    // of snapping, and names as bytes of four characters each (numpy "S4").
    m.def("snapFrequencies", snapFrequencies);
    m.def("snapNames", [](const py::array_t<double, py::array::c_style | py::array::forcecast> &f) {
        return names(f, convertApproxFreqToPitchString);
    });
    m.def("midiNames", [](const py::array_t<int, py::array::c_style | py::array::forcecast> &n) {
        return names(n, convertMidiNoteToPitchString);
    });
    m.def("midiPitchNames", [](const py::array_t<int, py::array::c_style | py::array::forcecast> &n) {
        return names(n, convertMidiNoteToMidiPitchString);
    });

    m.def(
        "track",
        [](const py::array &y, double rate, double a4, int transpose, bool flats, int channel,
           const std::string &instrument, const std::string &tuning, int capo, const std::string &target,
           double targetHz, const std::string &temperament, const std::string &key, double inTune) {
            return track(y, rate, a4, transpose, flats, channel,
                         Against{instrument, tuning, target, temperament, key, capo, targetHz, inTune});
        },
        py::arg("y"), py::arg("rate"), py::arg("a4"), py::arg("transpose"), py::arg("flats"), py::arg("channel"),
        py::arg("instrument"), py::arg("tuning"), py::arg("capo"), py::arg("target"), py::arg("target_hz"),
        py::arg("temperament"), py::arg("key"), py::arg("in_tune"));
    m.def(
        "strum",
        [](const py::array &y, double rate, double a4, int channel, const std::string &instrument,
           const std::string &tuning, int capo,
           int mode) { return strum(y, rate, a4, channel, stringsOf(instrument, tuning, capo), mode); },
        py::arg("y"), py::arg("rate"), py::arg("a4"), py::arg("channel"), py::arg("instrument"), py::arg("tuning"),
        py::arg("capo"), py::arg("mode"));
    m.def("notes", notes, py::arg("y"), py::arg("rate"), py::arg("a4"), py::arg("transpose"), py::arg("flats"),
          py::arg("channel"));
    m.attr("NAME_BYTES") = TUNEPITCH_TUNER_NAME_SIZE;
    m.attr("MIN_RATE") = TUNEPITCH_TUNER_MIN_RATE;
    m.attr("MAX_RATE") = TUNEPITCH_TUNER_MAX_RATE;
    m.attr("MAX_CHANNELS") = TUNEPITCH_TUNE_MAX_CHANNELS;
    m.attr("IN_TUNE_CENTS") = TUNEPITCH_TUNER_IN_TUNE_CENTS;
    m.attr("STRUM_AUTO") = static_cast<int>(TUNEPITCH_STRUM_AUTO);
    m.attr("STRUM_ONE") = static_cast<int>(TUNEPITCH_STRUM_ONE);
    m.attr("STRUM_ALL") = static_cast<int>(TUNEPITCH_STRUM_ALL);
}
