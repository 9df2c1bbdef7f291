// The library's public interface for JavaScript (embind): each call takes
// plain JavaScript values, calls the interface and gives back an envelope,
// { ok, value, messages } or { ok: false, error: { kind, text, file, line },
// messages }, which ribomorph.js turns into a result or a RibomorphError.
// The texts read and written cross as bytes (Uint8Array), so that nothing
// is decoded or encoded on the way: a page gets the program's bytes.
// Structures cross as objects whose pairs are one Int32Array of (first,
// second, page) triples; ribomorph.js gives them to its callers as objects.
#include <ribomorph/ribomorph.h>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

using emscripten::val;

namespace {

// ------------------------------------------------------- plain values

std::string text(const val& object, const char* name, const std::string& fallback = "") {
    // Only undefined and null give the fallback; an empty string that is present is kept as it is.
    const val v = object[name];
    return v.isUndefined() || v.isNull() ? fallback : v.as<std::string>();
}

// JavaScript numbers arrive as doubles, so integer fields are read through this too and cast by
// the caller. A 0 that is present is kept and does not give the fallback.
double number(const val& object, const char* name, double fallback) {
    const val v = object[name];
    return v.isUndefined() || v.isNull() ? fallback : v.as<double>();
}

// An absent or null option counts as false, so a caller names just the flags it wants on.
bool flag(const val& object, const char* name) {
    const val v = object[name];
    return !v.isUndefined() && !v.isNull() && v.as<bool>();
}

// The bytes of a Uint8Array, and back.
std::string bytesOf(const val& array) {
    // The string must have its full length before the view is taken, because the copy below writes
    // straight into its buffer and cannot grow it.
    std::string s(array["length"].as<std::size_t>(), '\0');
    // The view is a Uint8Array over the string's own storage; its set method copies the input
    // there in one step. Zero bytes and bytes that are not valid UTF-8 arrive unchanged.
    val(emscripten::typed_memory_view(s.size(), reinterpret_cast<unsigned char*>(s.data()))).call<void>("set", array);
    return s;
}

// The callers below pass temporaries that are destroyed once the call returns. The slice therefore
// has to be taken here, while the bytes still exist; the new array belongs to JavaScript.
val bytesValue(const std::string& s) {
    // A copy, not a view: the module's memory may move.
    return val(emscripten::typed_memory_view(s.size(), reinterpret_cast<const unsigned char*>(s.data())))
        .call<val>("slice");
}

val stringList(const std::vector<std::string>& list) {
    val array = val::array();
    for (const std::string& s : list) {
        array.call<void>("push", s);
    }
    return array;
}

// These names are read back by structureOf, so a change here needs the same change there. The
// switch has no default, which lets a compiler warn when an enumerator is added without a name.
const char* originName(ribomorph::PageOrigin origin) {
    switch (origin) {
        case ribomorph::PageOrigin::brackets:
            return "brackets";
        case ribomorph::PageOrigin::stockholm:
            return "stockholm";
        case ribomorph::PageOrigin::none:
            break;
    }
    return "none";
}

// The counterpart of structureOf: keys and pair layout must agree in both, since a structure
// returned by read may be handed back to write, draw or compare.
val structureValue(const ribomorph::Structure& s) {
    std::vector<std::int32_t> flat;
    // Three numbers for each pair: the pairs (1, 20, page 0) and (2, 19, page 0) become 1, 20, 0,
    // 2, 19, 0. One typed array crosses the boundary in a single copy, where an object for each
    // pair would need several calls.
    flat.reserve(3 * s.pairs.size());
    for (const ribomorph::Pair& p : s.pairs) {
        flat.insert(flat.end(), {p.first, p.second, p.page});
    }
    val v = val::object();
    v.set("name", s.name);
    v.set("file", s.file);
    v.set("format", s.format);
    v.set("sequence", s.sequence);
    // Sizes cross as doubles, which become ordinary JavaScript numbers and are exact up to 2^53.
    v.set("length", static_cast<double>(s.length));
    // A copy, not a view: the module's memory may move.
    v.set("pairs", val(emscripten::typed_memory_view(flat.size(), flat.data())).call<val>("slice"));
    // Wrapped in std::string because embind turns that into a JavaScript string, while it would
    // take a const char* for a raw pointer.
    v.set("pageOrigin", std::string(originName(s.pageOrigin)));
    val starts = val::array();
    for (const std::size_t start : s.strandStarts) {
        starts.call<void>("push", static_cast<double>(start));
    }
    v.set("strandStarts", starts);
    v.set("strandNames", stringList(s.strandNames));
    return v;
}

// Rebuilds a structure from the object made by structureValue. The text fields, length and
// pageOrigin may be absent, but pairs, strandStarts and strandNames are read without a fallback
// and must be arrays, empty ones included.
ribomorph::Structure structureOf(const val& v) {
    ribomorph::Structure s;
    s.name = text(v, "name");
    s.file = text(v, "file");
    s.format = text(v, "format");
    s.sequence = text(v, "sequence");
    s.length = static_cast<std::size_t>(number(v, "length", 0));
    const std::vector<std::int32_t> flat = emscripten::convertJSArrayToNumberVector<std::int32_t>(v["pairs"]);
    // Testing k + 2 against the size takes whole triples only: of 7 numbers, k = 0 and k = 3 give
    // two pairs and the seventh is left out. Written as size() - 2, the bound would wrap around
    // for an empty array.
    for (std::size_t k = 0; k + 2 < flat.size(); k += 3) {
        s.pairs.push_back({flat[k], flat[k + 1], flat[k + 2]});
    }
    const std::string origin = text(v, "pageOrigin", "none");
    // A name that is neither of the two, "none" included, gives PageOrigin::none rather than an
    // error.
    s.pageOrigin = origin == "brackets"    ? ribomorph::PageOrigin::brackets
                   : origin == "stockholm" ? ribomorph::PageOrigin::stockholm
                                           : ribomorph::PageOrigin::none;
    // Read as doubles, the form in which structureValue wrote them, then cast back to sizes.
    for (const double start : emscripten::convertJSArrayToNumberVector<double>(v["strandStarts"])) {
        s.strandStarts.push_back(static_cast<std::size_t>(start));
    }
    s.strandNames = emscripten::vecFromJSArray<std::string>(v["strandNames"]);
    return s;
}

// The rows keep their order, because collapse and expand pick a row by its number. The structure
// is nested under its own key in the form of structureValue.
val alignmentValue(const ribomorph::Alignment& a) {
    val rows = val::array();
    for (const ribomorph::AlignedRow& row : a.rows) {
        val r = val::object();
        r.set("name", row.name);
        r.set("sequence", row.sequence);
        rows.call<void>("push", r);
    }
    val v = val::object();
    v.set("rows", rows);
    v.set("structure", structureValue(a.structure));
    return v;
}

// Takes the object made by alignmentValue. A row without a name or sequence gets an empty string,
// but rows and structure themselves must be present.
ribomorph::Alignment alignmentOf(const val& v) {
    ribomorph::Alignment a;
    const val rows = v["rows"];
    const int n = rows["length"].as<int>();
    for (int k = 0; k < n; ++k) {
        a.rows.push_back({text(rows[k], "name"), text(rows[k], "sequence")});
    }
    a.structure = structureOf(v["structure"]);
    return a;
}

// Starts from a default ReadOptions and passes its own members as fallbacks, so the library's
// defaults for format, stemMin and threshold are stated in one place and hold for each key the
// page leaves out.
ribomorph::ReadOptions readOptionsOf(const val& o) {
    ribomorph::ReadOptions r;
    r.format = text(o, "format", r.format);
    r.file = text(o, "file");
    r.length = static_cast<std::size_t>(number(o, "length", 0));
    r.stemMin = static_cast<unsigned int>(number(o, "stemMin", r.stemMin));
    r.threshold = number(o, "threshold", r.threshold);
    r.keepCase = flag(o, "keepCase");
    return r;
}

// Works like readOptionsOf: notation, stemLength, valuesName keep the library's defaults when
// absent, while the other texts become empty, offset and rotate 0, and the flags false.
ribomorph::WriteOptions writeOptionsOf(const val& o) {
    ribomorph::WriteOptions w;
    w.notation = text(o, "notation", w.notation);
    // The cast to int keeps the sign and drops any fraction: -5 stays -5, and 2.7 becomes 2.
    w.offset = static_cast<int>(number(o, "offset", 0));
    w.matrix = text(o, "matrix");
    w.stemLength = static_cast<int>(number(o, "stemLength", w.stemLength));
    w.values = text(o, "values");
    w.valuesName = text(o, "valuesName", w.valuesName);
    w.valueStyle = text(o, "valueStyle");
    w.valueRange = text(o, "valueRange");
    w.highlight = text(o, "highlight");
    w.rotate = number(o, "rotate", 0.0);
    w.flip = flag(o, "flip");
    w.letters = flag(o, "letters");
    return w;
}

val formatList(const std::vector<ribomorph::FormatInfo>& formats) {
    val list = val::array();
    for (const ribomorph::FormatInfo& f : formats) {
        val v = val::object();
        v.set("id", f.id);
        v.set("name", f.name);
        v.set("description", f.description);
        v.set("keepsCase", f.keepsCase);
        list.call<void>("push", v);
    }
    return list;
}

// ------------------------------------------------------------ envelopes

val messageList(const ribomorph::MessageList& messages) {
    // Indexed by the numeric value of the message kind, so the order must follow the enumerators,
    // and a new kind needs its name added here or the lookup runs past the array.
    static const char* const kinds[] = {"warning", "note", "progress"};
    val list = val::array();
    for (const ribomorph::Message& m : messages.list) {
        val v = val::object();
        v.set("kind", std::string(kinds[static_cast<int>(m.kind)]));
        v.set("text", m.text);
        list.call<void>("push", v);
    }
    return list;
}

val errorValue(const ribomorph::Error& e) {
    val v = val::object();
    v.set("kind", std::string(ribomorph::errorKindName(e.kind())));
    v.set("text", e.text());
    v.set("file", e.file());
    v.set("line", static_cast<double>(e.line()));
    return v;
}

// The call's value in an envelope with the messages it gave, or its error.
template <typename Call>
val enveloped(Call&& call) {
    // Declared outside the try block so that messages given before a failure survive it and reach
    // the page along with the error.
    ribomorph::MessageList messages;
    val envelope = val::object();
    try {
        // The whole call runs before anything is stored, so a call that throws leaves no value key
        // in the envelope, and ok becomes true only once the value is in place.
        envelope.set("value", call(messages));
        envelope.set("ok", true);
    } catch (const ribomorph::Error& e) {
        envelope.set("ok", false);
        envelope.set("error", errorValue(e));
    } catch (const std::bad_alloc&) {
        // This clause has to precede the one for std::exception, the base of std::bad_alloc, or a
        // lack of memory would be reported as an internal error. A MemoryBoundExceeded that gets
        // this far is caught here too and reported without its figures.
        envelope.set("ok", false);
        envelope.set("error", errorValue(ribomorph::Error(ribomorph::ErrorKind::allocation,
                                                          "Not enough memory to convert this input.")));
    } catch (const std::exception& e) {
        envelope.set("ok", false);
        envelope.set("error", errorValue(ribomorph::Error(ribomorph::ErrorKind::internal, e.what())));
    }
    // Set after the try block, so successful and failed calls both carry the list, which is empty
    // when nothing was said.
    envelope.set("messages", messageList(messages));
    return envelope;
}

// Counts are cast to double to arrive as plain numbers; the measures are handed on as the library
// computed them, with nothing recalculated here.
val comparisonValue(const ribomorph::Comparison& c) {
    val v = val::object();
    v.set("length", static_cast<double>(c.length));
    v.set("referencePairs", static_cast<double>(c.referencePairs));
    v.set("predictedPairs", static_cast<double>(c.predictedPairs));
    v.set("truePositives", static_cast<double>(c.truePositives));
    v.set("falsePositives", static_cast<double>(c.falsePositives));
    v.set("falseNegatives", static_cast<double>(c.falseNegatives));
    v.set("sensitivity", c.sensitivity);
    v.set("ppv", c.ppv);
    v.set("f1", c.f1);
    v.set("mcc", c.mcc);
    v.set("distance", static_cast<double>(c.distance));
    v.set("line", c.line);
    return v;
}

// ------------------------------------------------------------- the calls

val formats() {
    // Returned bare, without an envelope: the page reads input, output and comparisonHeader
    // directly, with no ok to test.
    val v = val::object();
    v.set("input", formatList(ribomorph::inputFormats()));
    v.set("output", formatList(ribomorph::outputFormats()));
    v.set("comparisonHeader", ribomorph::comparisonHeader());
    return v;
}

val detectFormat(const val& input) {
    return enveloped([&](ribomorph::MessageList&) {
        // The bytes are copied inside the lambda, as in the other calls, so that running out of
        // memory during the copy also ends up in the envelope.
        const ribomorph::FormatInfo f = ribomorph::detectFormat(bytesOf(input));
        val v = val::object();
        v.set("id", f.id);
        v.set("name", f.name);
        v.set("description", f.description);
        return v;
    });
}

// One options object serves both readers: each picks its own keys and ignores the rest, so a key
// added to one must not clash with a key of the other. Unlike the options, output is converted by
// embind before the body runs, outside the envelope.
val convert(const val& input, const std::string& output, const val& options) {
    return enveloped([&](ribomorph::MessageList& m) {
        return bytesValue(ribomorph::convert(bytesOf(input), output, m, readOptionsOf(options), writeOptionsOf(options)));
    });
}

val read(const val& input, const val& options) {
    return enveloped([&](ribomorph::MessageList& m) {
        return structureValue(ribomorph::read(bytesOf(input), m, readOptionsOf(options)));
    });
}

// Every record, as --all reads them: a structure or the error of each.
val readRecords(const val& input, const val& options) {
    return enveloped([&](ribomorph::MessageList& m) {
        // The reader is given the message list by name and lives through the whole loop, so
        // messages from all records gather in the one envelope.
        ribomorph::RecordReader reader(bytesOf(input), m, readOptionsOf(options));
        val records = val::array();
        while (true) {
            val record = val::object();
            // The inner try keeps a bad record from ending the run: its error takes the place of
            // its structure and the loop goes on. This relies on next moving past a record it has
            // thrown for. Exceptions other than Error still leave the loop, and the envelope then
            // holds no records at all.
            try {
                ribomorph::Structure s;
                if (!reader.next(s)) {
                    // Leaves before the push, so the end of the input adds no empty record.
                    break;
                }
                record.set("structure", structureValue(s));
            } catch (const ribomorph::Error& e) {
                record.set("error", errorValue(e));
            }
            records.call<void>("push", record);
        }
        return records;
    });
}

// Takes a structure that is already parsed, so only the write options are looked at; the result is
// bytes, not a JavaScript string.
val write(const val& structure, const std::string& format, const val& options) {
    return enveloped([&](ribomorph::MessageList& m) {
        return bytesValue(ribomorph::write(structureOf(structure), format, m, writeOptionsOf(options)));
    });
}

val draw(const val& structure, const std::string& kind, const val& options) {
    return enveloped([&](ribomorph::MessageList& m) {
        // Only the exact text "arcs" selects arcs; any other kind, a misspelt one included, draws
        // radiate.
        const auto drawing = kind == "arcs" ? ribomorph::Drawing::arcs : ribomorph::Drawing::radiate;
        return bytesValue(ribomorph::draw(structureOf(structure), drawing, m, writeOptionsOf(options)));
    });
}

val annotate(const val& structure) {
    return enveloped(
        [&](ribomorph::MessageList& m) { return bytesValue(ribomorph::annotate(structureOf(structure), m)); });
}

val nested(const val& structure) {
    return enveloped(
        [&](ribomorph::MessageList& m) { return structureValue(ribomorph::nested(structureOf(structure), m)); });
}

// The order matters: predicted first, reference second. Swapped, false positives and false
// negatives would change places, and sensitivity and ppv with them.
val compare(const val& predicted, const val& reference, bool slip) {
    return enveloped([&](ribomorph::MessageList& m) {
        return comparisonValue(ribomorph::compare(structureOf(predicted), structureOf(reference), m, slip));
    });
}

val readAlignment(const val& input) {
    return enveloped(
        [&](ribomorph::MessageList& m) { return alignmentValue(ribomorph::readAlignment(bytesOf(input), m)); });
}

// The row arrives as a JavaScript number and loses any fraction in the cast. It must not be
// negative, since such a double has no defined conversion to std::size_t; no range test is made
// here.
val collapse(const val& alignment, double row) {
    return enveloped([&](ribomorph::MessageList& m) {
        return structureValue(ribomorph::collapse(alignmentOf(alignment), static_cast<std::size_t>(row), m));
    });
}

// Here the structure is an argument of its own, apart from the one inside the alignment object;
// alignmentOf still reads that one, so it must be present as well.
val expand(const val& structure, const val& alignment, double row) {
    return enveloped([&](ribomorph::MessageList& m) {
        return structureValue(
            ribomorph::expand(structureOf(structure), alignmentOf(alignment), static_cast<std::size_t>(row), m));
    });
}

// Goes through the full alignmentOf, so the alignment needs its structure key even where only the
// rows matter to the caller.
val writeRows(const val& alignment, const std::string& format, const val& options) {
    return enveloped([&](ribomorph::MessageList& m) {
        return bytesValue(ribomorph::writeRows(alignmentOf(alignment), format, m, writeOptionsOf(options)));
    });
}

}  // namespace

// Runs while the module starts up. The quoted names are what JavaScript calls, so renaming one
// breaks its callers there, while the C++ functions can stay in the unnamed namespace because only
// their addresses are used.
EMSCRIPTEN_BINDINGS(ribomorph) {
    emscripten::function("formats", &formats);
    emscripten::function("detectFormat", &detectFormat);
    emscripten::function("convert", &convert);
    emscripten::function("read", &read);
    emscripten::function("readRecords", &readRecords);
    emscripten::function("write", &write);
    emscripten::function("draw", &draw);
    emscripten::function("annotate", &annotate);
    emscripten::function("nested", &nested);
    emscripten::function("compare", &compare);
    emscripten::function("readAlignment", &readAlignment);
    emscripten::function("collapse", &collapse);
    emscripten::function("expand", &expand);
    emscripten::function("writeRows", &writeRows);
}
