// The fifths and thirds of the chosen temperaments, as the core measures them, against pure.

const Names = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'G#', 'A', 'Bb', 'B'];
const CircleOfFifths = [0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5];
const PureFifth = 1200 * Math.log2(3 / 2);
const PureThird = 1200 * Math.log2(5 / 4);
const Colours = ['#7a3e12', '#1a5fb4', '#26a269', '#a51d2d', '#613583', '#c64600', '#1c71d8', '#865e3c', '#2ec27e', '#e01b24', '#9141ac', '#5e5c64'];
const SvgNs = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes, text) {
  const node = document.createElementNS(SvgNs, name);
  Object.entries(attributes).forEach(([key, value]) => node.setAttribute(key, String(value)));
  if (text !== undefined) node.textContent = text;
  return node;
}

// One panel: the deviation from pure of the interval above each note, around the circle of fifths.
function panel(title, rows, pick, pure, top) {
  const group = svgElement('g', { transform: `translate(0 ${top})` });
  const width = 600;
  const height = 150;
  const left = 44;
  const deviations = rows.flatMap((row) => pick(row).map((size) => size - pure));
  const range = Math.max(5, ...deviations.map((d) => Math.ceil(Math.abs(d) / 5) * 5));
  const y = (d) => 10 + ((range - d) / (2 * range)) * (height - 30);
  const x = (i) => left + (i + 0.5) * ((width - left - 8) / 12);
  group.append(svgElement('text', { x: 0, y: 0, 'font-size': 13, 'font-weight': 'bold' }, title));
  for (const d of [-range, 0, range]) {
    group.append(svgElement('line', { x1: left, x2: width - 8, y1: y(d), y2: y(d), stroke: d === 0 ? '#555' : '#ddd' }));
    group.append(svgElement('text', { x: left - 4, y: y(d) + 4, 'font-size': 10, 'text-anchor': 'end' }, `${d > 0 ? '+' : ''}${d}`));
  }
  CircleOfFifths.forEach((pc, i) => {
    group.append(svgElement('text', { x: x(i), y: height - 4, 'font-size': 10, 'text-anchor': 'middle' }, Names[pc]));
  });
  rows.forEach((row, r) => {
    const points = CircleOfFifths.map((pc, i) => `${x(i)},${y(pick(row)[pc] - pure)}`).join(' ');
    group.append(svgElement('polyline', { points, fill: 'none', stroke: Colours[r % Colours.length], 'stroke-width': 2 }));
  });
  return group;
}

// rows: [{label, chart: {fifths, thirds}}], the chart's values from the core, in cents.
export function drawChart(container, rows) {
  container.replaceChildren();
  if (rows.length === 0) return;
  const legendHeight = 18 * Math.ceil(rows.length / 2);
  const svg = svgElement('svg', { viewBox: `0 -14 600 ${340 + legendHeight}`, role: 'img' });
  const description = rows.map((row) => `${row.label}: fifths ${row.chart.fifths.map((c) => (c - PureFifth).toFixed(1)).join(', ')}`).join('; ');
  svg.append(svgElement('title', {}, `Fifths and major thirds from pure, in cents, around the circle of fifths. ${description}`));
  svg.append(panel('Fifths above each note, cents from pure (3/2)', rows, (row) => row.chart.fifths, PureFifth, 0));
  svg.append(panel('Major thirds above each note, cents from pure (5/4)', rows, (row) => row.chart.thirds, PureThird, 170));
  rows.forEach((row, r) => {
    const lx = (r % 2) * 300;
    const ly = 330 + 18 * Math.floor(r / 2);
    svg.append(svgElement('rect', { x: lx, y: ly - 9, width: 14, height: 4, fill: Colours[r % Colours.length] }));
    svg.append(svgElement('text', { x: lx + 20, y: ly - 3, 'font-size': 11 }, row.label));
  });
  container.append(svg);
}
