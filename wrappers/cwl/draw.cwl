#!/usr/bin/env cwl-runner
# A structure drawn as SVG (ribomorph output 21, radiate, or 22, arcs),
# its bases filled by a value per position and ranges highlighted.
cwlVersion: v1.2
class: CommandLineTool
label: ribomorph draw
doc: |
  Draws a structure as an SVG picture: ribomorph -i FILE --of 21 (the
  radiate layout) or --of 22 (an arc diagram), with --values (a value per
  position, e.g. SHAPE reactivities) on a colour scale and a legend, and
  --highlight ranges of positions; --rotate and --flip turn the radiate
  layout, --letters keeps the arc diagram's letters at any length.
baseCommand: ribomorph
hints:
  SoftwareRequirement:
    packages:
      ribomorph:
        version: ["0.1"]
inputs:
  structure:
    type: File
    inputBinding: {prefix: -i}
  input_format:
    type: string
    default: auto
    inputBinding: {prefix: --if}
  drawing:
    type: int
    default: 21
    doc: 21 for the radiate layout, 22 for an arc diagram
    inputBinding: {prefix: --of}
  values:
    type: File?
    doc: lines of "position value" or "position letter value", from 1
    inputBinding: {prefix: --values}
  value_style:
    type:
      - "null"
      - type: enum
        symbols: [shape, scale]
    doc: shape (SHAPE's three colours, the default) or scale (a continuous scale)
    inputBinding: {prefix: --value-style}
  value_range:
    type: string?
    doc: MIN:MAX, the ends of the continuous scale
    inputBinding: {prefix: --value-range}
  highlight:
    type: string?
    doc: ranges of positions such as 10-20,35-40
    inputBinding: {prefix: --highlight}
  offset:
    type: int?
    doc: number the bases from this plus one
    inputBinding: {prefix: --offset}
  rotate:
    type: float?
    doc: turn the radiate drawing (21) clockwise by these degrees
    inputBinding: {prefix: --rotate}
  flip:
    type: boolean?
    doc: mirror the radiate drawing (21) left to right
    inputBinding: {prefix: --flip}
  letters:
    type: boolean?
    doc: keep the arc diagram's (22) letters past 1,000 positions
    inputBinding: {prefix: --letters}
outputs:
  picture:
    type: stdout
  messages:
    type: stderr
stdout: drawing.svg
stderr: messages.txt
