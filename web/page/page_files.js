// Files into the page: from the file picker, from a drop of files or whole
// folders, or fetched beside a ?model= path. Each file is {name, bytes}; a
// file in a dropped folder is named by its path inside the drop
// ("folder/tinker.mdl"), so the loader finds its companions beside it.

async function readFile(file, name) {
  return { name, bytes: new Uint8Array(await file.arrayBuffer()) };
}

export async function filesFromPicker(fileList) {
  return Promise.all(Array.from(fileList, (f) => readFile(f, f.webkitRelativePath || f.name)));
}

function entryFile(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// All entries of a folder: readEntries hands them over in pieces.
async function folderEntries(folder) {
  const reader = folder.createReader();
  const all = [];
  for (;;) {
    const piece = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (piece.length === 0) return all;
    all.push(...piece);
  }
}

async function walkEntry(entry, out) {
  if (entry.isFile) {
    out.push(await readFile(await entryFile(entry), entry.fullPath.replace(/^\/+/, '')));
  } else if (entry.isDirectory) {
    for (const child of await folderEntries(entry)) await walkEntry(child, out);
  }
}

export async function filesFromDrop(dataTransfer) {
  // The entries must be taken before the first await: the drop's data is
  // gone once its event has been handled.
  const entries = [];
  const plain = [];
  for (const item of Array.from(dataTransfer.items || [])) {
    if (item.kind !== 'file') continue;
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry) entries.push(entry);
    else plain.push(item.getAsFile());
  }
  if (entries.length === 0 && plain.length === 0) plain.push(...Array.from(dataTransfer.files || []));
  const out = [];
  for (const entry of entries) await walkEntry(entry, out);
  for (const file of plain) if (file) out.push(await readFile(file, file.name));
  return out;
}

// A file beside the page, by a path relative to it; null when the server
// has none.
export async function fetchFile(path) {
  let response;
  try {
    response = await fetch(path);
  } catch {
    return null;
  }
  if (!response.ok) return null;
  return { name: path, bytes: new Uint8Array(await response.arrayBuffer()) };
}
