#!/usr/bin/env cwl-runner
# One conversion with ribomorph: the input and output format ids, the
# notation of bracket lines, every record (--all) and the alignment options.
cwlVersion: v1.2
class: CommandLineTool
label: ribomorph convert
doc: |
  Converts an RNA secondary structure between file formats: ribomorph -i
  FILE --if ID --of ID. The ids are those of ribomorph --list-formats
  (input: 1 region list, 2 bracket notation, 4 CT, 8 folding-program
  output, 9 BPSEQ, 10 Stockholm, or auto; output: 2 >name and bracket line,
  4 CT, 7 bracket line, 10 a record per aligned sequence, 11 Stockholm,
  17 sequence and bracket line, 19 BPSEQ, 20 >name, sequence and bracket
  line, 24 bpRNA .st file, and the others of man ribomorph). The result is
  what ribomorph writes to standard output; its notes go to the messages
  file. A refused input fails the step with ribomorph's message.
baseCommand: ribomorph
hints:
  SoftwareRequirement:
    packages:
      ribomorph:
        version: ["0.1"]
inputs:
  structure:
    type: File
    doc: the structure file
    inputBinding: {prefix: -i}
  input_format:
    type: string
    default: auto
    doc: the input format id, or auto to tell it from the content
    inputBinding: {prefix: --if}
  output_format:
    type: int
    doc: the output format id
    inputBinding: {prefix: --of}
  notation:
    type:
      - "null"
      - type: enum
        symbols: [classic, dotbracket, wuss]
    doc: how bracket lines mark pairs (ribomorph's default is classic)
    inputBinding: {prefix: --notation}
  all_records:
    type: boolean?
    doc: convert every record of the input (bracket, CT, folding output, BPSEQ)
    inputBinding: {prefix: --all}
  alignment:
    type: File?
    doc: an alignment (aligned FASTA or Stockholm) whose columns the structure is in
    inputBinding: {prefix: -a}
  collapse:
    type: int?
    doc: carry the structure to the positions of this row of the alignment (from 1)
    inputBinding: {prefix: --collapse}
  expand:
    type: int?
    doc: carry a structure of this row's positions to the alignment's columns
    inputBinding: {prefix: --expand}
  complementary_in_row:
    type: int?
    doc: keep only the pairs that are Watson-Crick or G-U in this row
    inputBinding: {prefix: --wc}
  consensus:
    type: float?
    doc: keep only the pairs complementary in at least this share of the rows
    inputBinding: {prefix: --consensus}
  nested:
    type: boolean?
    doc: keep the largest nested subset of the pairs (remove pseudoknots)
    inputBinding: {prefix: --nested}
  length:
    type: int?
    doc: the sequence length, for a region list
    inputBinding: {prefix: --length}
  result_name:
    type: string
    default: converted.txt
    doc: the name of the result file
outputs:
  converted:
    type: stdout
  messages:
    type: stderr
stdout: $(inputs.result_name)
stderr: messages.txt
