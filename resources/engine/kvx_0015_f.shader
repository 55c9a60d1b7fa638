#version 100
// Texture unit 0 × vertex colour × primary colour, all premultiplied by alpha.
precision mediump float;

uniform sampler2D kvxTexture0;
uniform vec4 kvxPrimaryColor;

varying lowp vec4 vColor;
varying vec2 vTexCoord0;

void main()
{
    gl_FragColor = texture2D(kvxTexture0, vTexCoord0) * vColor * kvxPrimaryColor;
}
