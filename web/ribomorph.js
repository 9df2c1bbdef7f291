// ribomorph in JavaScript: the library compiled to WebAssembly
// (ribomorph-core.js, which holds it) under a small interface of plain
// values. load() gives the interface once the module is ready; every call
// after that is synchronous, keeps nothing between calls, and throws a
// RibomorphError carrying the tool's message (with its kind, and the file
// and line where they are known) where the tool would fail. The same file
// serves node (require) and a page (a script after ribomorph-core.js, which
// makes the global ribomorph). See README.md beside it for every call.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./ribomorph-core.js'));
  } else {
    root.ribomorph = factory(root.createRibomorphCore);
  }
})(typeof self !== 'undefined' ? self : this, function (createCore) {
  'use strict';

  // A failure of the tool: message is its text, as the command line writes
  // it on standard error (its lines joined by line ends).
  class RibomorphError extends Error {
    constructor(error) {
      super(error.text);
      this.name = 'RibomorphError';
      this.kind = error.kind;
      this.file = error.file || '';
      this.line = error.line || 0;
    }
  }

  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // A text as the bytes the module reads: a string (as UTF-8), a Uint8Array
  // or an ArrayBuffer (as they are: the bytes of a file).
  function bytesOf(input, what) {
    if (typeof input === 'string') {
      return encoder.encode(input);
    }
    if (input instanceof Uint8Array) {
      return input;
    }
    if (input instanceof ArrayBuffer) {
      return new Uint8Array(input);
    }
    throw new TypeError(what + ' must be a string, a Uint8Array or an ArrayBuffer');
  }

  function checkOptions(options) {
    if (options === undefined || options === null) {
      return {};
    }
    if (typeof options !== 'object') {
      throw new TypeError('the options must be an object');
    }
    const types = {
      format: 'string', file: 'string', length: 'number', stemMin: 'number', threshold: 'number',
      keepCase: 'boolean', notation: 'string', offset: 'number', matrix: 'string', stemLength: 'number',
      values: 'string', valuesName: 'string', valueStyle: 'string', valueRange: 'string', highlight: 'string',
      rotate: 'number', flip: 'boolean', letters: 'boolean', slip: 'boolean', bytes: 'boolean',
    };
    if (typeof options.format === 'number') {
      // An input format by its id, as by its name.
      options = Object.assign({}, options, { format: String(options.format) });
    }
    for (const [name, type] of Object.entries(types)) {
      if (options[name] !== undefined && typeof options[name] !== type) {
        throw new TypeError('option ' + name + ' must be a ' + type);
      }
    }
    if (options.messages !== undefined && !Array.isArray(options.messages)) {
      throw new TypeError('option messages must be an array');
    }
    return options;
  }

  // The value of an envelope; its messages go to options.messages.
  function unwrap(envelope, options) {
    if (options && options.messages) {
      options.messages.push(...envelope.messages);
    }
    if (!envelope.ok) {
      throw new RibomorphError(envelope.error);
    }
    return envelope.value;
  }

  function textOf(bytes, options) {
    return options && options.bytes ? bytes : decoder.decode(bytes);
  }

  function formatWord(format) {
    if (typeof format === 'number' || typeof format === 'string') {
      return String(format);
    }
    throw new TypeError('a format is its name or id');
  }

  // The module's structure (pairs as one Int32Array of triples) as the
  // caller's, and back.
  function structureFrom(s) {
    const pairs = [];
    for (let k = 0; k + 2 < s.pairs.length; k += 3) {
      pairs.push({ first: s.pairs[k], second: s.pairs[k + 1], page: s.pairs[k + 2] });
    }
    return Object.assign({}, s, { pairs });
  }

  function integer(value, what) {
    if (!Number.isInteger(value) || value < -2147483648 || value > 2147483647) {
      throw new TypeError(what + ' must be a whole number');
    }
    return value;
  }

  function structureTo(s) {
    if (!s || typeof s !== 'object' || !Array.isArray(s.pairs)) {
      throw new TypeError('a structure is an object with an array of pairs');
    }
    const flat = new Int32Array(3 * s.pairs.length);
    s.pairs.forEach((p, k) => {
      flat[3 * k] = integer(p.first, 'a pair\'s first');
      flat[3 * k + 1] = integer(p.second, 'a pair\'s second');
      flat[3 * k + 2] = p.page === undefined ? 0 : integer(p.page, 'a pair\'s page');
    });
    return {
      name: String(s.name || ''), file: String(s.file || ''), format: String(s.format || ''),
      sequence: String(s.sequence || ''),
      length: Number(s.length || 0), pairs: flat, pageOrigin: s.pageOrigin || 'none',
      strandStarts: (s.strandStarts || []).map(Number), strandNames: (s.strandNames || []).map(String),
    };
  }

  function alignmentTo(a) {
    if (!a || !Array.isArray(a.rows)) {
      throw new TypeError('an alignment is an object with an array of rows');
    }
    return {
      rows: a.rows.map((r) => ({ name: String(r.name || ''), sequence: String(r.sequence || '') })),
      structure: structureTo(a.structure || { pairs: [] }),
    };
  }

  function alignmentFrom(a) {
    return { rows: a.rows, structure: structureFrom(a.structure) };
  }

  function rowNumber(row) {
    if (!Number.isInteger(row) || row < 0) {
      throw new TypeError('a row is a number from 0');
    }
    return row;
  }

  function interfaceOf(core) {
    const listed = core.formats();
    return {
      RibomorphError,
      // The input and output formats: { id, name, description, keepsCase }.
      inputFormats: () => listed.input.map((f) => Object.assign({}, f)),
      outputFormats: () => listed.output.map((f) => Object.assign({}, f)),
      comparisonHeader: () => listed.comparisonHeader,
      detectFormat(input) {
        return unwrap(core.detectFormat(bytesOf(input, 'the input')));
      },
      convert(input, output, options) {
        options = checkOptions(options);
        return textOf(unwrap(core.convert(bytesOf(input, 'the input'), formatWord(output), options), options),
          options);
      },
      read(input, options) {
        options = checkOptions(options);
        return structureFrom(unwrap(core.read(bytesOf(input, 'the input'), options), options));
      },
      readRecords(input, options) {
        options = checkOptions(options);
        return unwrap(core.readRecords(bytesOf(input, 'the input'), options), options).map((r) =>
          r.error ? { error: new RibomorphError(r.error) } : { structure: structureFrom(r.structure) });
      },
      write(structure, output, options) {
        options = checkOptions(options);
        return textOf(unwrap(core.write(structureTo(structure), formatWord(output), options), options), options);
      },
      draw(structure, drawing, options) {
        options = checkOptions(options);
        const kind = drawing === 'arcs' || drawing === 22 || drawing === '22' ? 'arcs' : 'radiate';
        if (kind === 'radiate' && !(drawing === undefined || drawing === 'radiate' || drawing === 21 ||
                                    drawing === '21')) {
          throw new TypeError('a drawing is radiate (21) or arcs (22)');
        }
        return textOf(unwrap(core.draw(structureTo(structure), kind, options), options), options);
      },
      annotate(structure, options) {
        options = checkOptions(options);
        return textOf(unwrap(core.annotate(structureTo(structure)), options), options);
      },
      nested(structure, options) {
        options = checkOptions(options);
        return structureFrom(unwrap(core.nested(structureTo(structure)), options));
      },
      compare(predicted, reference, options) {
        options = checkOptions(options);
        const c = unwrap(core.compare(structureTo(predicted), structureTo(reference), !!options.slip), options);
        // The text of output 23: its header and the line.
        c.text = listed.comparisonHeader + '\n' + c.line + '\n';
        return c;
      },
      readAlignment(input, options) {
        return alignmentFrom(unwrap(core.readAlignment(bytesOf(input, 'the input')), checkOptions(options)));
      },
      collapse(alignment, row, options) {
        return structureFrom(unwrap(core.collapse(alignmentTo(alignment), rowNumber(row)), checkOptions(options)));
      },
      expand(structure, alignment, row, options) {
        return structureFrom(unwrap(core.expand(structureTo(structure), alignmentTo(alignment), rowNumber(row)),
          checkOptions(options)));
      },
      writeRows(alignment, output, options) {
        options = checkOptions(options);
        return textOf(unwrap(core.writeRows(alignmentTo(alignment), formatWord(output), options), options),
          options);
      },
    };
  }

  let loading = null;
  // The interface, once the module is compiled (the first call compiles it;
  // later calls give the same interface).
  function load() {
    if (!loading) {
      if (typeof createCore !== 'function') {
        return Promise.reject(new Error('ribomorph-core.js is not loaded'));
      }
      loading = createCore().then(interfaceOf);
    }
    return loading;
  }

  return { load, RibomorphError };
});
