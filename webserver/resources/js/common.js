// Class helpers and the folding of boxes.

function hasClass(element, className) {
  var parts = (element.className || '').split(' ');
  for (var i = 0; i < parts.length; i++) {
    if (parts[i] == className) return true;
  }
  return false;
}

function addClass(element, className) {
  if (hasClass(element, className)) return;
  element.className = element.className ? element.className + ' ' + className : className;
}

function removeClass(element, className) {
  var parts = (element.className || '').split(' ');
  var kept = [];
  for (var i = 0; i < parts.length; i++) {
    if (parts[i] != className) kept.push(parts[i]);
  }
  element.className = kept.join(' ');
}

function findParentBox(element) {
  for (var node = element; node; node = node.parentNode) {
    if (node.className !== undefined && hasClass(node, 'sh-box')) return node;
  }
  return undefined;
}

function switchBox(element) {
  var box = findParentBox(element);
  if (!box) return;
  if (hasClass(box, 'show')) {
    removeClass(box, 'show');
    addClass(box, 'hide');
  } else {
    removeClass(box, 'hide');
    addClass(box, 'show');
  }
}
