// The types of ribomorph's JavaScript interface (ribomorph.js).

/** A format's id, as the command line's --if and --of take it, or its name. */
export type Format = number | string;
/** A text: a string (read as UTF-8), or the bytes of a file. */
export type Input = string | Uint8Array | ArrayBuffer;

export interface FormatInfo { id: number; name: string; description: string; keepsCase: boolean; }
export interface Detected { id: number; name: string; description: string; }
export interface Message { kind: 'warning' | 'note' | 'progress'; text: string; }
/** One base pair, 0-based, first < second, on the page the input put it on. */
export interface Pair { first: number; second: number; page: number; }
export interface Structure {
  /** format: the input format that read it, by name (the one auto chose). */
  name: string; file: string; format: string; sequence: string; length: number; pairs: Pair[];
  pageOrigin: 'none' | 'brackets' | 'stockholm'; strandStarts: number[]; strandNames: string[];
}
export interface Alignment { rows: { name: string; sequence: string }[]; structure: Structure; }
export interface Comparison {
  length: number; referencePairs: number; predictedPairs: number; truePositives: number;
  falsePositives: number; falseNegatives: number; sensitivity: number; ppv: number; f1: number; mcc: number;
  distance: number; line: string; text: string;
}

export interface Options {
  /** Warnings and notes of the call are pushed here. */
  messages?: Message[];
  /** The result as its bytes (Uint8Array) instead of a string. */
  bytes?: boolean;
}
export interface ReadOptions extends Options {
  format?: Format; file?: string; length?: number; stemMin?: number; threshold?: number; keepCase?: boolean;
}
export interface WriteOptions extends Options {
  notation?: 'classic' | 'dotbracket' | 'wuss'; offset?: number; matrix?: string; stemLength?: number;
  values?: string; valuesName?: string; valueStyle?: string; valueRange?: string; highlight?: string;
  rotate?: number; flip?: boolean; letters?: boolean;
}

export declare class RibomorphError extends Error {
  kind: 'failure' | 'usage' | 'option' | 'number' | 'openFailure' | 'output' | 'allocation' | 'assertion' | 'internal';
  file: string;
  line: number;
}

export interface Ribomorph {
  RibomorphError: typeof RibomorphError;
  inputFormats(): FormatInfo[];
  outputFormats(): FormatInfo[];
  comparisonHeader(): string;
  detectFormat(input: Input): Detected;
  convert(input: Input, output: Format, options?: ReadOptions & WriteOptions): string;
  convert(input: Input, output: Format, options: ReadOptions & WriteOptions & { bytes: true }): Uint8Array;
  read(input: Input, options?: ReadOptions): Structure;
  readRecords(input: Input, options?: ReadOptions): ({ structure: Structure } | { error: RibomorphError })[];
  write(structure: Structure, output: Format, options?: WriteOptions): string;
  draw(structure: Structure, drawing?: 'radiate' | 'arcs' | 21 | 22, options?: WriteOptions): string;
  annotate(structure: Structure, options?: Options): string;
  nested(structure: Structure, options?: Options): Structure;
  compare(predicted: Structure, reference: Structure, options?: Options & { slip?: boolean }): Comparison;
  readAlignment(input: Input, options?: Options): Alignment;
  collapse(alignment: Alignment, row: number, options?: Options): Structure;
  expand(structure: Structure, alignment: Alignment, row: number, options?: Options): Structure;
  writeRows(alignment: Alignment, output: Format, options?: WriteOptions): string;
}

/** The interface, once the WebAssembly module is compiled. */
export declare function load(): Promise<Ribomorph>;
declare const ribomorph: { load: typeof load; RibomorphError: typeof RibomorphError };
export default ribomorph;
