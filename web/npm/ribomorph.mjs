// ribomorph as an ECMAScript module: the interface of ribomorph.js.
import ribomorph from './ribomorph.js';

export const { load, RibomorphError } = ribomorph;
export default ribomorph;
