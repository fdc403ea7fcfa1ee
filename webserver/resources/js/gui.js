// Showing and hiding a block by a check box.
function doOnOff(ctl, slave) {
  document.getElementById(slave).style.display = ctl.checked ? 'block' : 'none';
}
function doRevOnOff(ctl, slave) {
  document.getElementById(slave).style.display = ctl.checked ? 'none' : 'block';
}
