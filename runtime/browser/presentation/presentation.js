// The slide renderer of presentation pages. It unpacks a PPTX package in the page
// (DecompressionStream "deflate-raw"), reads the slide XML with DOMParser and draws
// one slide at a time: the slide size and solid background, pictures, text boxes (runs
// with size, bold, italic and colour, paragraph alignment) and solid-filled
// rectangles, scaled to fit the stage. Charts, SmartArt, tables, gradients,
// animations and media are not drawn.
var OrvexPresentation = (function () {
  'use strict';

  const RECOMMENDED_ZIP_LIMITS = Object.freeze({
    maxEntries: 10000,
    maxEntryBytes: 64 * 1024 * 1024,
    maxTotalBytes: 256 * 1024 * 1024,
  });
  const EMU_PER_PIXEL = 9525;

  function fail(what) {
    throw new Error('presentation: ' + what);
  }

  // The central directory of the package: name -> {method, offset, size, expanded}.
  function readDirectory(bytes, limits) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 65557); --i) {
      if (view.getUint32(i, true) === 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end < 0) fail('zip');
    const count = view.getUint16(end + 10, true);
    if (count > limits.maxEntries) fail('entries');
    let position = view.getUint32(end + 16, true);
    const entries = new Map();
    let total = 0;
    const decoder = new TextDecoder('utf-8');
    for (let n = 0; n < count; ++n) {
      if (position + 46 > bytes.length || view.getUint32(position, true) !== 0x02014b50) fail('directory');
      const flags = view.getUint16(position + 8, true);
      const method = view.getUint16(position + 10, true);
      const size = view.getUint32(position + 20, true);
      const expanded = view.getUint32(position + 24, true);
      const nameLength = view.getUint16(position + 28, true);
      const extraLength = view.getUint16(position + 30, true);
      const commentLength = view.getUint16(position + 32, true);
      const offset = view.getUint32(position + 42, true);
      const name = decoder.decode(bytes.subarray(position + 46, position + 46 + nameLength));
      if ((flags & 1) !== 0 || (method !== 0 && method !== 8)) fail('entry');
      if (expanded > limits.maxEntryBytes) fail('entry size');
      total += expanded;
      if (total > limits.maxTotalBytes) fail('expanded');
      if (name === '' || name.includes('\\') || name.startsWith('/') || name.split('/').includes('..')) fail('name');
      if (entries.has(name)) fail('repeated name');
      entries.set(name, { method: method, offset: offset, size: size, expanded: expanded });
      position += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
  }

  async function inflate(data) {
    const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // An opened package: the parts are unpacked on first use.
  class Package {
    constructor(bytes, limits) {
      this.bytes = bytes;
      this.entries = readDirectory(bytes, limits);
      this.cache = new Map();
    }

    has(name) {
      return this.entries.has(name);
    }

    async bytesOf(name) {
      if (this.cache.has(name)) return this.cache.get(name);
      const entry = this.entries.get(name);
      if (!entry) fail('missing part ' + name);
      const view = new DataView(this.bytes.buffer, this.bytes.byteOffset, this.bytes.byteLength);
      if (view.getUint32(entry.offset, true) !== 0x04034b50) fail('local header');
      const start = entry.offset + 30 + view.getUint16(entry.offset + 26, true) + view.getUint16(entry.offset + 28, true);
      const raw = this.bytes.subarray(start, start + entry.size);
      const data = entry.method === 0 ? raw : await inflate(raw);
      if (data.length !== entry.expanded) fail('size of ' + name);
      this.cache.set(name, data);
      return data;
    }

    async xml(name) {
      const text = new TextDecoder('utf-8').decode(await this.bytesOf(name));
      const document = new DOMParser().parseFromString(text, 'application/xml');
      if (document.getElementsByTagName('parsererror').length > 0) fail('xml ' + name);
      return document;
    }
  }

  function children(node, localName) {
    return Array.from(node ? node.children : []).filter((child) => child.localName === localName);
  }

  function child(node, localName) {
    return children(node, localName)[0] || null;
  }

  function prefixedAttribute(node, localName) {
    for (const attribute of Array.from(node.attributes)) {
      if (attribute.localName === localName && attribute.prefix) return attribute.value;
    }
    return null;
  }

  // The folder of a part and a relationship target resolved against it.
  function resolve(base, target) {
    if (target.startsWith('/')) return target.substring(1);
    const parts = base.split('/');
    parts.pop();
    for (const segment of target.split('/')) {
      if (segment === '..') parts.pop();
      else if (segment !== '.') parts.push(segment);
    }
    return parts.join('/');
  }

  function relationshipsPath(part) {
    const index = part.lastIndexOf('/');
    return part.substring(0, index) + '/_rels/' + part.substring(index + 1) + '.rels';
  }

  async function relationships(pkg, part) {
    const map = new Map();
    const path = relationshipsPath(part);
    if (!pkg.has(path)) return map;
    const document = await pkg.xml(path);
    for (const relation of children(document.documentElement, 'Relationship')) {
      if (relation.getAttribute('TargetMode') === 'External') continue;
      map.set(relation.getAttribute('Id'), resolve(part, relation.getAttribute('Target') || ''));
    }
    return map;
  }

  async function preparePresentation(arrayBuffer, limits) {
    const pkg = new Package(new Uint8Array(arrayBuffer), limits || RECOMMENDED_ZIP_LIMITS);
    const presentation = (await pkg.xml('ppt/presentation.xml')).documentElement;
    const size = child(presentation, 'sldSz');
    if (!size) fail('slide size');
    const width = Number(size.getAttribute('cx')) / EMU_PER_PIXEL;
    const height = Number(size.getAttribute('cy')) / EMU_PER_PIXEL;
    const links = await relationships(pkg, 'ppt/presentation.xml');
    const slides = [];
    for (const id of children(child(presentation, 'sldIdLst'), 'sldId')) {
      const target = links.get(prefixedAttribute(id, 'id'));
      if (!target || !pkg.has(target)) fail('missing slide');
      slides.push(target);
    }
    if (slides.length === 0) fail('slides');
    return { pkg: pkg, width: width, height: height, slides: slides };
  }

  function colorOf(fill) {
    const rgb = fill ? child(fill, 'srgbClr') : null;
    return rgb ? '#' + rgb.getAttribute('val') : null;
  }

  function place(element, shapeProperties) {
    const transform = child(shapeProperties, 'xfrm');
    const offset = child(transform, 'off');
    const extent = child(transform, 'ext');
    if (!offset || !extent) return false;
    element.style.position = 'absolute';
    element.style.left = Number(offset.getAttribute('x')) / EMU_PER_PIXEL + 'px';
    element.style.top = Number(offset.getAttribute('y')) / EMU_PER_PIXEL + 'px';
    element.style.width = Number(extent.getAttribute('cx')) / EMU_PER_PIXEL + 'px';
    element.style.height = Number(extent.getAttribute('cy')) / EMU_PER_PIXEL + 'px';
    element.style.boxSizing = 'border-box';
    return true;
  }

  function drawText(box, body) {
    for (const paragraph of children(body, 'p')) {
      const line = document.createElement('div');
      const properties = child(paragraph, 'pPr');
      const alignment = properties ? properties.getAttribute('algn') : null;
      line.style.textAlign = { ctr: 'center', r: 'right', just: 'justify' }[alignment] || 'left';
      line.style.minHeight = '1em';
      for (const run of children(paragraph, 'r')) {
        const span = document.createElement('span');
        const runProperties = child(run, 'rPr');
        if (runProperties) {
          const size = runProperties.getAttribute('sz');
          if (size) span.style.fontSize = (Number(size) / 100) * (96 / 72) + 'px';
          if (runProperties.getAttribute('b') === '1') span.style.fontWeight = 'bold';
          if (runProperties.getAttribute('i') === '1') span.style.fontStyle = 'italic';
          const color = colorOf(child(runProperties, 'solidFill'));
          if (color) span.style.color = color;
        }
        span.textContent = child(run, 't') ? child(run, 't').textContent : '';
        line.appendChild(span);
      }
      box.appendChild(line);
    }
  }

  class PptxViewer {
    constructor(element, options) {
      this.element = element;
      this.options = options || {};
      this.prepared = null;
      this.urls = [];
    }

    get slideCount() {
      return this.prepared ? this.prepared.slides.length : 0;
    }

    async open(prepared, openOptions) {
      this.prepared = prepared;
      this.renderMode = (openOptions && openOptions.renderMode) || 'slide';
    }

    releaseImages() {
      for (const url of this.urls) URL.revokeObjectURL(url);
      this.urls = [];
    }

    async renderSlide(index) {
      if (!this.prepared || !Number.isInteger(index) || index < 0 || index >= this.slideCount) fail('slide index');
      const { pkg, width, height } = this.prepared;
      const part = this.prepared.slides[index];
      const slide = (await pkg.xml(part)).documentElement;
      const links = await relationships(pkg, part);
      const canvas = document.createElement('div');
      canvas.style.position = 'absolute';
      canvas.style.width = width + 'px';
      canvas.style.height = height + 'px';
      canvas.style.overflow = 'hidden';
      canvas.style.fontFamily = 'sans-serif';
      canvas.style.color = '#000000';
      canvas.style.transformOrigin = '0 0';
      const common = child(slide, 'cSld');
      const background = child(child(common, 'bg'), 'bgPr');
      canvas.style.background = colorOf(child(background, 'solidFill')) || '#ffffff';
      const urls = [];
      for (const node of Array.from(child(common, 'spTree') ? child(common, 'spTree').children : [])) {
        try {
          if (node.localName === 'sp') {
            const box = document.createElement('div');
            const shapeProperties = child(node, 'spPr');
            if (!place(box, shapeProperties)) continue;
            const geometry = child(shapeProperties, 'prstGeom');
            const fill = colorOf(child(shapeProperties, 'solidFill'));
            if (fill && (!geometry || geometry.getAttribute('prst') === 'rect')) box.style.background = fill;
            const body = child(node, 'txBody');
            if (body) drawText(box, body);
            canvas.appendChild(box);
          } else if (node.localName === 'pic') {
            const blip = child(child(node, 'blipFill'), 'blip');
            const target = blip ? links.get(blip.getAttributeNS(
              'http://schemas.openxmlformats.org/officeDocument/2006/relationships', 'embed') ||
              prefixedAttribute(blip, 'embed')) : null;
            if (!target || !pkg.has(target)) continue;
            const image = document.createElement('img');
            if (!place(image, child(node, 'spPr'))) continue;
            const url = URL.createObjectURL(new Blob([await pkg.bytesOf(target)]));
            urls.push(url);
            image.src = url;
            canvas.appendChild(image);
          }
        } catch (error) {
          if (this.options.onNodeError) this.options.onNodeError(error);
        }
      }
      const stageWidth = this.element.clientWidth || window.innerWidth;
      const stageHeight = this.element.clientHeight || window.innerHeight;
      const scale = this.options.fitMode === 'contain' || !this.options.fitMode
        ? Math.min(stageWidth / width, stageHeight / height) : 1;
      canvas.style.left = (stageWidth - width * scale) / 2 + 'px';
      canvas.style.top = (stageHeight - height * scale) / 2 + 'px';
      canvas.style.transform = 'scale(' + scale + ')';
      this.element.style.position = 'relative';
      this.element.replaceChildren(canvas);
      this.releaseImages();
      this.urls = urls;
    }
  }

  return {
    PptxViewer: PptxViewer,
    preparePresentation: preparePresentation,
    RECOMMENDED_ZIP_LIMITS: RECOMMENDED_ZIP_LIMITS,
  };
})();
