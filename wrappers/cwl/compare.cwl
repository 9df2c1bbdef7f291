#!/usr/bin/env cwl-runner
# A structure compared with a reference in any two formats (ribomorph
# output 23): pairs, sensitivity, PPV, F1, MCC, base-pair distance.
cwlVersion: v1.2
class: CommandLineTool
label: ribomorph compare
doc: |
  Compares a structure (a prediction) with a reference structure:
  ribomorph -i FILE --of 23 --compare REFERENCE. The result is a
  tab-separated table: a header, a line per record and, with every record
  (all_records), the totals.
baseCommand: ribomorph
arguments: [--of, "23"]
hints:
  SoftwareRequirement:
    packages:
      ribomorph:
        version: ["0.1"]
inputs:
  structure:
    type: File
    doc: the structure compared
    inputBinding: {prefix: -i}
  input_format:
    type: string
    default: auto
    inputBinding: {prefix: --if}
  reference:
    type: File
    doc: the reference structure
    inputBinding: {prefix: --compare}
  reference_format:
    type: string
    default: auto
    inputBinding: {prefix: --compare-if}
  slip:
    type: int?
    doc: 1 counts a pair one position off a reference pair as found
    inputBinding: {prefix: --slip}
  all_records:
    type: boolean?
    doc: compare every record with the reference's record in the same place
    inputBinding: {prefix: --all}
  nested:
    type: boolean?
    doc: compare the largest nested subset of the structure's pairs
    inputBinding: {prefix: --nested}
outputs:
  comparison:
    type: stdout
  messages:
    type: stderr
stdout: comparison.tsv
stderr: messages.txt
